// "SetVR"/"GetVR" of the capture, printer and scroll-back variables, and "AnsiColorVR", run
// against the real subsystems with a fake line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "../scrollback/scrollback_fixture.h"
#include "script/script_functions.h"
#include "script/script_vars.h"

namespace {

// Builds on the ScrollBackSession fixture, which supplies the Receive, Wire, Path, Read, Write and
// ScopedEnv helpers used below.
class ScriptVarsTest : public ScrollBackSession {
protected:
    // Passes a third argument only when one is given and a null pointer otherwise, and drops the
    // refusal text; the result is SetScriptVariable's success flag.
    static bool Set(const char *name, const char *value, const char *third = nullptr)
    {
        const std::string t = third ? third : "";
        std::string refusal;
        return SetScriptVariable(name, value, third ? &t : nullptr, refusal);
    }

    // Calls the AnsiColorVR handler as the REXX interpreter would. The handler is found by name in
    // ScriptFunctionList and given two argument strings, a 256-byte return buffer and SESSION as
    // the queue name, and it must return 0.
    static void CallAnsiColor(const char *fg, const char *bg)
    {
        RexxFunctionHandler *handler = nullptr;
        for (const ScriptFunction &f : ScriptFunctionList())
            if (std::strcmp(f.name, "AnsiColorVR") == 0)
                handler = f.handler;
        ASSERT_NE(handler, nullptr);
        RXSTRING args[2];
        MAKERXSTRING(args[0], const_cast<char *>(fg), std::strlen(fg));
        MAKERXSTRING(args[1], const_cast<char *>(bg), std::strlen(bg));
        char buffer[256];
        RXSTRING ret;
        MAKERXSTRING(ret, buffer, sizeof buffer);
        EXPECT_EQ(handler("AnsiColorVR", 2, args, "SESSION", &ret), 0u);
    }
};

TEST_F(ScriptVarsTest, CaptureStartsOnANamedFileAndStops)
{
    EXPECT_EQ(GetScriptVariable("CAPTURE"), "0");
    // This first Set has no file name to open, so it still reports success while capture stays
    // off.
    EXPECT_TRUE(Set("capture", "ON"));  // no file: nothing happens
    EXPECT_EQ(GetScriptVariable("CAPTURE"), "0");

    ASSERT_TRUE(Set("Capture", "1", "script.cap"));
    EXPECT_EQ(GetScriptVariable("CAPTURE"), "1");
    EXPECT_EQ(GetScriptVariable("CAPTUREFILE"), "script.cap");
    Receive("captured by a script\r\n");
    EXPECT_TRUE(Set("CAPTURE", "0"));
    EXPECT_EQ(GetScriptVariable("CAPTURE"), "0");
    Receive("after the capture\r\n");
    // Only the text received between on and off is in the file, with each CR LF stored as a single
    // LF.
    EXPECT_EQ(Read(Path("script.cap")), "captured by a script\n");

    // An unopenable name makes Set return false and leaves capture off.
    EXPECT_FALSE(Set("CAPTURE", "1", "no/such/dir/x.cap"));
    EXPECT_EQ(GetScriptVariable("CAPTURE"), "0");
}

TEST_F(ScriptVarsTest, PrinterFollowsTheFlagAndReportsAMissingSpooler)
{
    const std::string bin = Path("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    // The fake lp appends its input to "printed", so that one file shows everything sent to the
    // spooler across both switches.
    Write(bin + "/lp", "#!/bin/sh\ncat >> '" + Path("printed") + "'\n", true);
    {
        ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
        ASSERT_TRUE(Set("PRINTER", "ON"));
        EXPECT_EQ(GetScriptVariable("printer"), "1");
        ASSERT_TRUE(Set("PRINTER", "ON"));  // already on: the spooler is not started again
        Receive("to paper\r\n");
        ASSERT_TRUE(Set("PRINTER", "OFF"));
        EXPECT_EQ(GetScriptVariable("PRINTER"), "0");
        ASSERT_TRUE(Set("PRINTER", "OFF"));  // already off: no second form feed
    }
    // One bell opens the printout, and one form feed and two bells close it; the repeated ON and
    // OFF add nothing.
    EXPECT_EQ(Read(Path("printed")), "\ato paper\n\f\a\a");

    // With PATH on a directory that holds no lp, turning the printer on fails and the flag stays
    // 0.
    ScopedEnv none("PATH", Path("empty").c_str());
    EXPECT_FALSE(Set("PRINTER", "1"));
    EXPECT_EQ(GetScriptVariable("PRINTER"), "0");
}

TEST_F(ScriptVarsTest, ScrollBackRestartsOnlyOnAChange)
{
    Config.ScrollBack = 1;
    Receive("kept line\r\n");
    ASSERT_EQ(ScrollBackCount(), 1);
    // Setting the value already held leaves the buffer and its line in place.
    ASSERT_TRUE(Set("SCROLLBACK", "1"));  // unchanged: the buffer stays
    EXPECT_EQ(ScrollBackCount(), 1);

    ASSERT_TRUE(Set("ScrollBack", "0"));
    EXPECT_EQ(GetScriptVariable("SCROLLBACK"), "0");
    EXPECT_FALSE(ScrollBackActive());
    Receive("not kept\r\n");
    EXPECT_EQ(ScrollBackCount(), 1);

    // Turning scroll-back on again starts an empty buffer, so the line kept earlier is gone.
    ASSERT_TRUE(Set("SCROLLBACK", "TRUE"));
    EXPECT_EQ(GetScriptVariable("SCROLLBACK"), "1");
    EXPECT_TRUE(ScrollBackActive());
    EXPECT_EQ(ScrollBackCount(), 0);  // started afresh
    Receive("fresh line\r\n");
    ASSERT_EQ(ScrollBackCount(), 1);
    EXPECT_EQ(ScrollBackLine(0).substr(0, 10), "fresh line");
}

TEST_F(ScriptVarsTest, AnsiColorSendsThePcColourAsAnsi)
{
    struct Case {
        const char *fg, *bg, *sent;
    };
    // Foreground 14 has the bright bit 8, giving 1, and its low bits 6 reversed, 110 to 011, give
    // 33; background 1 reversed to 4 gives 44. Foreground 4 becomes 1 and background 2 stays 2,
    // giving 0;31;42. Foregrounds past 15 and backgrounds past 7 are refused.
    const Case cases[] = {
        {"14", "1", "\x1b[1;33;44m"},
        {"4", "2", "\x1b[0;31;42m"},
        {"16", "0", ""},  // out of range: refused, nothing sent
        {"7", "9", ""},
    };
    for (const Case &c : cases) {
        CallAnsiColor(c.fg, c.bg);
        EXPECT_EQ(Wire(), c.sent) << c.fg << " on " << c.bg;
    }
}

}  // namespace
