// The dialer's box below the phone-book list: title with attempt and count-down, the last
// attempt's outcome and the modem's response line.
#pragma once

struct DialerBox {
    int top;  // screen row of the box's first line

    void Draw();
    void Clear();
    void Title(const char *name, int attempt, int countdown);
    void Countdown(int countdown);
    void Pausing(int seconds);
    void LastMessage(const char *text);           // "%-39.39s" at column 15
    void ConnectMessage(const char *text);        // "%-40.40s" at column 15
    void RunStarted(int hour, int minute, int second);
    void AttemptStarted(int hour, int minute, int second);
    void ModemBlank();
    void ModemEcho(int position, char c);         // position from 0
};

enum : int { DialerBoxLines = 6, DialerEchoWidth = 42 };
