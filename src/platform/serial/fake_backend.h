// The fake serial line for unit tests: every request the program makes is written to a log
// as one short text line, written bytes go to `Wire`, and input is scripted with Feed.
//
// Log lines: "open PATH", "close", "speed BPS", "line DATA PARITY STOP", "modem ON OFF" (hex),
// "setdcb B0 .. B10" (hex), "getdcb", "comstatus", "starttx", "modemin", "break on",
// "break off", "flush in", "flush out", "blocking N", "write HH HH ..". Test code may add its
// own lines with Note (for example the pauses it was asked for).
#pragma once
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct FakeSerialLine {
    std::mutex mutex;
    std::condition_variable inputArrived;
    std::vector<std::string> log;
    std::vector<uint8_t> wire;
    std::deque<uint8_t> input;
    bool failOpen = false;
    int openError = EACCES;      // errno of a failed open
    bool isOpen = false;
    bool wakeRequested = false;
    int modemStatus = 0xB0;      // CTS, DSR, DCD
    int comStatus = 0;
    uint8_t fifoBits = 0;        // bits 3-4 of the time-out flags the driver reports
    uint8_t dcb[11] = { 100, 0, 100, 0, 0x01, 0x40, 0x05, 0, 0, 0x11, 0x13 };

    void Reset();
    void Feed(const void *data, size_t n);
    void Feed(const std::string &s) { Feed(s.data(), s.size()); }
    void Note(const std::string &line);
    std::vector<std::string> TakeLog();
    std::vector<uint8_t> TakeWire();
};

extern FakeSerialLine FakeLine;
