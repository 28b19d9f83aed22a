// The session fixture with a terminal screen, the ANSI emulation and a started scroll-back
// buffer: received bytes go through the emulation and the line recorder as in the program.
#pragma once
#include <string>
#include <vector>

#include "../session/keyboard_fixture.h"
#include "emulation/emulation.h"
#include "scrollback/capture.h"
#include "scrollback/line_recorder.h"
#include "scrollback/scroll_back.h"

class ScrollBackSession : public KeyboardSession {
protected:
    void SetUp() override
    {
        KeyboardSession::SetUp();
        LineRecorderReset();
        SelectEmulation(EMULATION_ANSI);
        ScrollBackStart();
    }
    void TearDown() override
    {
        CaptureAndPrinterOff();
        ScrollBackStart();
        KeyboardSession::TearDown();
    }

    static void Receive(const std::string &bytes)
    {
        for (unsigned char c : bytes)
            ActiveEmulation().ReceiveChar(c, c);
    }
    static std::vector<std::string> Stored()
    {
        std::vector<std::string> lines;
        for (long i = 0; i < ScrollBackCount(); i++)
            lines.push_back(ScrollBackLine(i));
        return lines;
    }
};
