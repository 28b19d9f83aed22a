// The engine's line over the program's communications link (CommPort).
#pragma once
#include "port/comm_port.h"
#include "transfer/xfer_line.h"

class CommPortLine : public XferLine {
public:
    long Read(uint8_t *buf, size_t n, int waitMs) override;
    long Available() override;
    bool Write(const uint8_t *buf, size_t n) override;
    void Purge() override;
    bool Carrier() override;
    void SendBreak(int ms) override;
    void SetTransferFraming() override;   // 8 data bits, no parity, 1 stop bit
    void RestoreFraming() override;       // the configured Parity, DataBits, StopBits
    void KeepRawModes() override;
    void BeginTransfer() override { BeginConsumerReads(); }
    void EndTransfer() override { EndConsumerReads(); }

private:
    bool framingChanged_ = false;
};

// The one instance the front-end's runs use when no other line is attached.
CommPortLine &CommPortXferLine();
