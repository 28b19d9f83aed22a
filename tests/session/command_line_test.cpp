#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/command_line.h"

TEST(CommandLine, Words)
{
    struct Case {
        std::vector<const char *> args;
        bool noFifo, scriptNamed;
        std::string script;
        std::string unknown;
        const char *what;
    };
    const std::string tooLong(81, 'x');
    const std::string slashLong = "/S" + tooLong;
    const Case cases[] = {
        {{"vr2os2"}, false, false, "", "", "no words"},
        {{"vr2os2", "nofifo"}, true, false, "", "", "nofifo alone, any case"},
        {{"vr2os2", "NOFIFO", "x"}, false, false, "", "", "NOFIFO with other words is not recognised"},
        {{"vr2os2", "/Slogin.cmd"}, false, true, "login.cmd", "", "/S with the name attached"},
        {{"vr2os2", "/slogin"}, false, true, "login", "", "/s in lower case"},
        {{"vr2os2", "/S", "login.cmd"}, false, true, "", "", "/S alone names a script but runs none"},
        {{"vr2os2", "/S", "/home/u/login.cmd"}, false, true, "", "", "the word after /S is its name"},
        {{"vr2os2", "/S"}, false, false, "", "", "/S alone and nothing after it names nothing"},
        {{"vr2os2", "x", "/Slogin"}, false, false, "", "/Slogin", "/S only counts as the first word"},
        {{"vr2os2", slashLong.c_str()}, false, true, "", "", "a name over 80 characters is dropped"},
        {{"vr2os2", "--frobnicate"}, false, false, "", "--frobnicate", "an unknown long option"},
        {{"vr2os2", "-x"}, false, false, "", "-x", "an unknown short option"},
        {{"vr2os2", "/X"}, false, false, "", "/X", "an unknown switch"},
        {{"vr2os2", "NOFIFO", "-v"}, false, false, "", "-v", "an unknown option after a word"},
        {{"vr2os2", "/Slogin", "arg", "-q"}, false, true, "login", "-q", "an unknown option after /S"},
        {{"vr2os2", "--help", "x"}, false, false, "", "--help", "--help only as the sole word"},
        {{"vr2os2", "-"}, false, false, "", "", "a lone dash is a word"},
    };
    for (const Case &c : cases) {
        CommandLine cl = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(cl.noFifo, c.noFifo) << c.what;
        EXPECT_EQ(cl.scriptNamed, c.scriptNamed) << c.what;
        EXPECT_EQ(cl.scriptName, c.script) << c.what;
        EXPECT_EQ(cl.unknownOption, c.unknown) << c.what;
    }
}

TEST(CommandLine, HelpAndVersionOnlyAsTheSoleWord)
{
    const char *help[] = {"vr2os2", "--help"};
    const char *version[] = {"vr2os2", "--version"};
    EXPECT_TRUE(ParseCommandLine(2, help).help);
    EXPECT_TRUE(ParseCommandLine(2, help).unknownOption.empty());
    EXPECT_TRUE(ParseCommandLine(2, version).version);
    EXPECT_FALSE(ParseCommandLine(1, version).version);
}
