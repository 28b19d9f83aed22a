/*
 * Checks ParseCommandLine against tables of argument vectors with argv[0] included. Each case
 * builds a CommandLine and compares its fields: the NOFIFO and /S words, the help and version
 * flags, the serial and directory options, and the unknownOption or badValue text for input it
 * rejects. Fields the arguments do not set stay at -1 or empty, which the tables rely on.
 */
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
    // 81 characters is one over the 80 allowed, so the script name is dropped while scriptNamed
    // stays set.
    const std::string tooLong(81, 'x');
    const std::string slashLong = "/S" + tooLong;
    // NOFIFO counts only as the sole word, and /S only as the first word that is not an option; a
    // bare /S marks scriptNamed but takes no name from the word after it.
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
        {{"vr2os2", "-"}, false, false, "", "", "a lone dash is a word"},
    };
    for (const Case &c : cases) {
        // The vector's data() serves as argv and its size as argc; slashLong outlives the loop, so
        // its c_str() pointer stays valid.
        CommandLine cl = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(cl.noFifo, c.noFifo) << c.what;
        EXPECT_EQ(cl.scriptNamed, c.scriptNamed) << c.what;
        EXPECT_EQ(cl.scriptName, c.script) << c.what;
        EXPECT_EQ(cl.unknownOption, c.unknown) << c.what;
    }
}

TEST(CommandLine, HelpAndVersion)
{
    const char *help[] = {"vr2os2", "--help"};
    const char *shortHelp[] = {"vr2os2", "x", "-h"};
    const char *version[] = {"vr2os2", "--version"};
    EXPECT_TRUE(ParseCommandLine(2, help).help);
    // --help sets help and is not also reported as an unknown option.
    EXPECT_TRUE(ParseCommandLine(2, help).unknownOption.empty());
    // -h is recognised even after an ordinary word.
    EXPECT_TRUE(ParseCommandLine(3, shortHelp).help);
    EXPECT_TRUE(ParseCommandLine(2, version).version);
    // With argc 1 only argv[0] is parsed, so the --version past it is never read.
    EXPECT_FALSE(ParseCommandLine(1, version).version);
}

// Each option in each of its spellings sets its setting; the program's own words still count.
TEST(CommandLine, SerialOptions)
{
    struct Case {
        std::vector<const char *> args;
        std::string device, dir;
        long speed;
        int parity, dataBits, stopBits, flow, emulation;
        bool noFifo;
        std::string script;
        const char *what;
    };
    // -1 means not given. The table fixes parity as 0 none, 1 even, 2 odd and emulation as 0 tty,
    // 1 ansi, 2 quorix, 3 vt100; short options take the value attached or as the next word, and
    // long ones after '=' or a space.
    const Case cases[] = {
        {{"vr2os2", "-D", "/dev/ttyUSB0"}, "/dev/ttyUSB0", "", -1, -1, -1, -1, -1, -1, false, "", "-D PATH"},
        {{"vr2os2", "-D/dev/ttyACM1"}, "/dev/ttyACM1", "", -1, -1, -1, -1, -1, -1, false, "", "-DPATH"},
        {{"vr2os2", "--device", "/tmp/l"}, "/tmp/l", "", -1, -1, -1, -1, -1, -1, false, "", "--device PATH"},
        {{"vr2os2", "--device=/tmp/l"}, "/tmp/l", "", -1, -1, -1, -1, -1, -1, false, "", "--device=PATH"},
        {{"vr2os2", "-b", "115200"}, "", "", 115200, -1, -1, -1, -1, -1, false, "", "-b N"},
        {{"vr2os2", "--baud=300"}, "", "", 300, -1, -1, -1, -1, -1, false, "", "--baud=N"},
        {{"vr2os2", "--parity", "even"}, "", "", -1, 1, -1, -1, -1, -1, false, "", "--parity even"},
        {{"vr2os2", "--parity=ODD"}, "", "", -1, 2, -1, -1, -1, -1, false, "", "--parity any case"},
        {{"vr2os2", "--parity", "n"}, "", "", -1, 0, -1, -1, -1, -1, false, "", "--parity n"},
        {{"vr2os2", "--databits", "7"}, "", "", -1, -1, 7, -1, -1, -1, false, "", "--databits"},
        {{"vr2os2", "--stopbits", "2"}, "", "", -1, -1, -1, 2, -1, -1, false, "", "--stopbits"},
        {{"vr2os2", "--flow", "none"}, "", "", -1, -1, -1, -1, FLOW_NONE, -1, false, "", "--flow none"},
        {{"vr2os2", "--flow", "hard"}, "", "", -1, -1, -1, -1, FLOW_HARD, -1, false, "", "--flow hard"},
        {{"vr2os2", "--flow=soft"}, "", "", -1, -1, -1, -1, FLOW_SOFT, -1, false, "", "--flow soft"},
        {{"vr2os2", "-e", "tty"}, "", "", -1, -1, -1, -1, -1, 0, false, "", "-e tty"},
        {{"vr2os2", "-eansi"}, "", "", -1, -1, -1, -1, -1, 1, false, "", "-eansi"},
        {{"vr2os2", "--emulation", "quorix"}, "", "", -1, -1, -1, -1, -1, 2, false, "", "quorix"},
        {{"vr2os2", "--emulation=VT100"}, "", "", -1, -1, -1, -1, -1, 3, false, "", "vt100"},
        {{"vr2os2", "-d", "/tmp/x"}, "", "/tmp/x", -1, -1, -1, -1, -1, -1, false, "", "-d DIR"},
        {{"vr2os2", "--dir=/tmp/y"}, "", "/tmp/y", -1, -1, -1, -1, -1, -1, false, "", "--dir=DIR"},
        {{"vr2os2", "-D", "/dev/ttyS1", "NOFIFO"}, "/dev/ttyS1", "", -1, -1, -1, -1, -1, -1, true, "",
         "NOFIFO beside options"},
        {{"vr2os2", "/Slogin", "-b", "9600"}, "", "", 9600, -1, -1, -1, -1, -1, false, "login",
         "a script and an option after it"},
        {{"vr2os2", "-b", "2400", "/Slogin"}, "", "", 2400, -1, -1, -1, -1, -1, false, "login",
         "an option before the script"},
    };
    for (const Case &c : cases) {
        CommandLine cl = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        // A case must parse cleanly before its values count, so both error fields are checked
        // first.
        EXPECT_EQ(cl.badValue, "") << c.what;
        EXPECT_EQ(cl.unknownOption, "") << c.what;
        EXPECT_EQ(cl.device, c.device) << c.what;
        EXPECT_EQ(cl.dir, c.dir) << c.what;
        EXPECT_EQ(cl.speed, c.speed) << c.what;
        EXPECT_EQ(cl.parity, c.parity) << c.what;
        EXPECT_EQ(cl.dataBits, c.dataBits) << c.what;
        EXPECT_EQ(cl.stopBits, c.stopBits) << c.what;
        EXPECT_EQ(cl.flow, c.flow) << c.what;
        EXPECT_EQ(cl.emulation, c.emulation) << c.what;
        EXPECT_EQ(cl.noFifo, c.noFifo) << c.what;
        EXPECT_EQ(cl.scriptName, c.script) << c.what;
    }
}

// A bad or missing value names the option and what it takes.
TEST(CommandLine, BadValues)
{
    struct Case { std::vector<const char *> args; std::string message; };
    // A flag with no value says it needs one, while an empty value after '=' is reported as not
    // accepted.
    const Case cases[] = {
        {{"vr2os2", "-b", "12345"}, "-b, --baud: \"12345\" is not accepted; it takes 50, 75,"},
        {{"vr2os2", "--baud=fast"}, "-b, --baud: \"fast\" is not accepted; it takes 50,"},
        {{"vr2os2", "--parity", "mark"}, "--parity: \"mark\" is not accepted; it takes none, even, odd"},
        {{"vr2os2", "--databits", "5"}, "--databits: \"5\" is not accepted; it takes 7, 8"},
        {{"vr2os2", "--stopbits", "1.5"}, "--stopbits: \"1.5\" is not accepted; it takes 1, 2"},
        {{"vr2os2", "--flow", "both"}, "--flow: \"both\" is not accepted; it takes none, hard, soft"},
        {{"vr2os2", "-e", "vt52"}, "-e, --emulation: \"vt52\" is not accepted; it takes tty, ansi, vt100, quorix"},
        {{"vr2os2", "-D"}, "-D, --device needs a value: a device path"},
        {{"vr2os2", "--device="}, "-D, --device: \"\" is not accepted; it takes a device path"},
        {{"vr2os2", "--dir"}, "-d, --dir needs a value: a directory"},
        {{"vr2os2", "--flow"}, "--flow needs a value: none, hard, soft"},
        {{"vr2os2", "--version=2"}, "--version takes no value"},
    };
    for (const Case &c : cases) {
        CommandLine cl = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        // Only the start of badValue is compared, up to the message's length, so the full baud
        // list after "50, 75," is not fixed here; c.args[1] names the failing case.
        EXPECT_EQ(cl.badValue.substr(0, c.message.size()), c.message) << c.args[1];
    }
}
