// A terminal line for a program that wants one, over a connection that is not a terminal (the
// pipe port's socket): a pty whose master side is relayed to the connection while it lives.
#pragma once
#include <thread>

class PtyBridge {
public:
    // Starts relaying between a new pty and lineFd; SlaveFd() is -1 when no pty could be made.
    explicit PtyBridge(int lineFd);
    // Passes on what the program wrote last, then stops; lineFd stays open.
    ~PtyBridge();
    PtyBridge(const PtyBridge &) = delete;
    PtyBridge &operator=(const PtyBridge &) = delete;

    // The slave side, open without close-on-exec, for a child to inherit.
    int SlaveFd() const { return slave_; }

private:
    void Relay();
    void PassOnProgramOutput();

    int line_;
    int master_ = -1;
    int slave_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};
