// The few link operations the dialer and the phone-book screen use, in one place.
#pragma once
#include <cstdint>

void DialerOpenLine(int32_t speed, int parity, int dataBits, int stopBits);  // on Config.Port
void DialerFlushLine();
void DialerSetXonXoff(int flag);
void DialerSendByte(uint8_t b);
void DialerSendPaced(const char *text);
// Bytes queued from the line, pumping the device first when none are.
int DialerBytesWaiting();
// Next received byte; waits up to ms for one to arrive. -1 when none came.
int DialerReadByte(int ms);
// Takes the line feed that ends a result line the CR already ended, when it is the next byte
// within ms; any other byte is left queued.
void DialerTakeLineFeed(int ms);
// Tells the network modem (the link is the pipe) the emulation the terminal runs, with
// AT+VTERM=n, and reads its answer; a serial modem is not asked.
void DialerTellEmulation(int emulation);
