// Shared by the engine's entry points: the line framing for a transfer, restored on every
// path out (a cancel included), and what the termination signal does meanwhile.
#pragma once

class EngineSession {
public:
    explicit EngineSession(bool receiving);
    ~EngineSession();
    EngineSession(const EngineSession &) = delete;
    EngineSession &operator=(const EngineSession &) = delete;
    void SetTransferFraming();
    void RestoreFraming();

private:
    bool framingSet_ = false;
};
