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
        const char *what;
    };
    const std::string tooLong(81, 'x');
    const std::string slashLong = "/S" + tooLong;
    const Case cases[] = {
        {{"vr2os2"}, false, false, "", "no words"},
        {{"vr2os2", "nofifo"}, true, false, "", "nofifo alone, any case"},
        {{"vr2os2", "NOFIFO", "x"}, false, false, "", "NOFIFO with other words is not recognised"},
        {{"vr2os2", "/Slogin.cmd"}, false, true, "login.cmd", "/S with the name attached"},
        {{"vr2os2", "/slogin"}, false, true, "login", "/s in lower case"},
        {{"vr2os2", "/S", "login.cmd"}, false, true, "", "/S alone names a script but runs none"},
        {{"vr2os2", "/S"}, false, false, "", "/S alone and nothing after it names nothing"},
        {{"vr2os2", "x", "/Slogin"}, false, false, "", "/S only counts as the first word"},
        {{"vr2os2", slashLong.c_str()}, false, true, "", "a name over 80 characters is dropped"},
    };
    for (const Case &c : cases) {
        CommandLine cl = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(cl.noFifo, c.noFifo) << c.what;
        EXPECT_EQ(cl.scriptNamed, c.scriptNamed) << c.what;
        EXPECT_EQ(cl.scriptName, c.script) << c.what;
    }
}
