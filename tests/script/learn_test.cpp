// Script learning: the learned file written from a dialogue fed through the program's hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/config_record.h"
#include "script/script_learn.h"
#include "session/wiring.h"

namespace fs = std::filesystem;

namespace {

// The preamble LearnStart writes before any step. Its Emulation, Echo, Linefeeds, XonXoff and
// BSIsDel values mirror the Config fields SetUp sets, so changing only one side breaks every file
// comparison below.
const char *Header =
    "/* Vantorel Learned REXX Script File */\n\n"
    "/* Turn REXX debug tracing off */Trace(Off);/* Set timeout */\nSetVR(TimeOut,60);\n\n"
    "/* Set inter-character pacing to 40ms */\nSetVR(Pacing,40);\n\n"
    "/* Set emulation and toggles */\n"
    "SetVR(Emulation,1);\nSetVR(Echo,0);\nSetVR(Linefeeds,0);\nSetVR(XonXoff,1);\nSetVR(BSIsDel,0);\n\n"
    "/* Start Script Session */\n";

class Learning : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test left behind before the Config fields are set, so every test
        // starts from the same preamble.
        ResetProgramState();
        Config.Emulation = 1;
        Config.Echo = 0;
        Config.LineFeeds = 0;
        Config.XonXoff = 1;
        Config.BackspaceIsDel = 0;
        // mkdtemp rewrites the six X's in place, so the template must be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/vrlearnXXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/learned.cmd";
        ASSERT_EQ(LearnStart(path_.c_str()), 0);
    }
    void TearDown() override
    {
        // Tests that already called LearnStop leave learning off; only the others are stopped
        // here, before the directory is removed.
        if (LearningOn())
            LearnStop();
        fs::remove_all(dir_);
    }
    static void Receive(const std::string &text)
    {
        // The characters are widened from unsigned char, so bytes above 127 reach the hooks as
        // positive values.
        for (unsigned char c : text)
            EXPECT_EQ(LearnReceived(c), c);  // the character passes on unchanged
    }
    static void Type(const std::string &text)
    {
        for (unsigned char c : text)
            LearnKey(c);
    }
    // Tests may read the file while learning is still on. Finished steps are already in it then,
    // but the closing Exit line is not.
    std::string Written()
    {
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string dir_, path_;
};

}

TEST_F(Learning, ALoginDialogueIsWrittenAsFindDelaySendSteps)
{
    EXPECT_TRUE(LearningOn());
    // The "\r\n" received here comes out as ^M^J inside FindVR, and the CR typed after each answer
    // comes out as ^M inside SendVR.
    Receive("Welcome\r\nName? ");
    Type("joe\r");
    Receive("Password: ");
    Type("secret\r");
    LearnStop();
    EXPECT_FALSE(LearningOn());
    EXPECT_EQ(Written(), std::string(Header) +
                             "    ret=FindVR(\"Welcome^M^JName? \");\n"
                             "    DelayVR(100);\n"
                             "    SendVR(\"joe^M\");\n\n"
                             "    ret=FindVR(\"Password: \");\n"
                             "    DelayVR(100);\n"
                             "    SendVR(\"secret^M\");\n\n"
                             "    Exit\n");
}

TEST_F(Learning, StepEdgeCases)
{
    struct Case {
        const char *received;
        const char *typed;        // keys as characters; 0x01 stands for a cursor key
        const char *step;
    };
    // In the third row the first six of the 27 received characters, 012345, are dropped, which
    // leaves "6789abcdefghijKLMNOPQ", 21 long.
    const Case cases[] = {
        // Enter with nothing received writes no FindVR line.
        {"", "x\r", "    DelayVR(100);\n    SendVR(\"x^M\");\n\n"},
        // Carets are doubled; quotes stay; ^^ from character 30 gets one more.
        {"a^b\"c\x1e", "\"q\"\r",
         "    ret=FindVR(\"a^^b\"c^^^\");\n    DelayVR(100);\n    SendVR(\"\"q\"^M\");\n\n"},
        // Only the last 21 received characters count.
        {"0123456789abcdefghijKLMNOPQ", "y\r",
         "    ret=FindVR(\"6789abcdefghijKLMNOPQ\");\n    DelayVR(100);\n    SendVR(\"y^M\");\n\n"},
    };
    std::string expected = Header;
    for (const Case &c : cases) {
        Receive(c.received);
        Type(c.typed);
        expected += c.step;
    }
    // Keys without a character (an arrow key) add nothing to the line.
    LearnKey(0x4800);
    Type("z\r");
    expected += "    DelayVR(100);\n    SendVR(\"z^M\");\n\n";
    EXPECT_EQ(Written(), expected);
}

TEST_F(Learning, WhileTypingReceivedTextIsNotCollected)
{
    Receive("Name? ");
    Type("jo");
    // The echo arrives between two keys of the same answer, yet the FindVR line still holds only
    // the prompt received before typing began.
    Receive("jo");  // the remote side's echo
    Type("e\r");
    EXPECT_EQ(Written(), std::string(Header) + "    ret=FindVR(\"Name? \");\n    DelayVR(100);\n    SendVR(\"joe^M\");\n\n");
}

TEST(LearnEscape, ControlCharactersAndCarets)
{
    // A control character becomes a caret followed by the character 64 higher: CR 13 gives M 77,
    // ESC 27 gives [ 91, and DEL 127 gives 191, 0xbf. Character 30 gives ^ 94, whose caret is then
    // doubled like any other, hence three carets.
    EXPECT_EQ(LearnEscape("A\rB"), "A^MB");
    EXPECT_EQ(LearnEscape("^"), "^^");
    EXPECT_EQ(LearnEscape("\x1e"), "^^^");
    EXPECT_EQ(LearnEscape("\x7f"), "^\xbf");
    EXPECT_EQ(LearnEscape("\x1b[0m"), "^[[0m");
}
