/*
 * Runs the setup menus, the Port menu and the Emulation menu on a worker thread through
 * SetupSession. The tests check screens against golden dumps, how each key changes the global
 * Config, and what VR.CFG holds after saving or after leaving without saving. FileWord reads a
 * signed little-endian word from the file image at the offsets named in the enum. Each case ends
 * with keys that close the menu it started, so Finish can join the thread.
 */
#include <cstring>

#include "config/byte_codec.h"
#include "config/config_file.h"
#include "setup/setup_menus.h"
#include "setup_fixture.h"

namespace {

// Byte offsets in VR.CFG.
enum : size_t { OffsetEcho = 1105 };

int16_t FileWord(const std::string &file, size_t offset)
{
    // Low byte first: the bytes 01 00 give 1, and FF FF give -1.
    return static_cast<int16_t>(static_cast<uint8_t>(file[offset]) |
                                static_cast<uint8_t>(file[offset + 1]) << 8);
}

}  // namespace

class SetupMenus : public SetupSession {};

TEST_F(SetupMenus, MainMenuAndPortMenuScreens)
{
    // The golden port menu dump shows these two values.
    Config.Port = 2;
    Config.Speed = 9600;
    Start([] { SetupMenu(); });
    When("Emulations", {});
    Settle();
    ExpectGolden("main_menu.txt", Dump());
    Keys({KeyEnter});
    When("Modem Commands...", {KeyEnter});
    When("Comm device", {});
    Settle();
    ExpectGolden("port_menu.txt", Dump());
    Keys({KeyEscape, KeyEscape, KeyEscape, KeyEnter});
    Finish();
}

TEST_F(SetupMenus, ExitWithoutSavingRereadsTheFile)
{
    Config.Echo = 0;
    Config.TerminalFg = 7;
    ASSERT_EQ(SaveConfig(), 0);
    Config.LineFeeds = 1;   // unsaved before the menus: the menus write it on entry
    Start([] { SetupMenu(); });
    // Defaults: the first item toggles the echo.
    When("Emulations", {KeyRight, KeyEnter});
    When("Echo Keystrokes", {KeyEnter});
    // The menu thread changes the global, so the test polls Config instead of the screen.
    ASSERT_TRUE(WaitUntil([] { return Config.Echo == 1; }));
    // Right arrow from the drop-down goes to the Files drop-down at once, Left back.
    Keys({KeyRight});
    When("Download directory", {KeyLeft});
    When("Echo Keystrokes", {KeyEscape, KeyEscape});
    When("Exit without saving", {KeyDown, KeyEnter});
    Finish();
    // Leaving without saving rereads the file: Echo returns to its saved 0, and LineFeeds stays 1
    // because the menus wrote it to the file on entry.
    EXPECT_EQ(Config.Echo, 0);
    EXPECT_EQ(Config.LineFeeds, 1) << "the file as it was on entry";
    EXPECT_EQ(FileWord(Read(Path("VR.CFG")), OffsetEcho), 0);
}

TEST_F(SetupMenus, SaveConfigurationWritesTheChanges)
{
    Config.Echo = 0;
    Start([] { SetupMenu(); });
    When("Emulations", {KeyRight, KeyEnter});
    When("Echo Keystrokes", {KeyEnter, KeyEscape, KeyEscape});
    When("Save configuration", {KeyEnter});
    Finish();
    const std::string file = Read(Path("VR.CFG"));
    // A full save writes the 9354-byte record, protocol table included.
    ASSERT_EQ(file.size(), 9354u);
    EXPECT_EQ(FileWord(file, OffsetEcho), 1);
}

TEST_F(SetupMenus, ChoiceItemsStepThroughTheirValues)
{
    // Comm device, Data Bits, Parity, StopBits: each press of ENTER steps once.
    struct Case { int16_t ConfigRecord::*field; int row; int16_t from; int16_t to; const char *shown; };
    const Case cases[] = {
        {&ConfigRecord::Port, 0, 9, 1, "COM1:"},
        {&ConfigRecord::Port, 0, 8, 9, "Pipe"},
        {&ConfigRecord::Port, 0, 2, 3, "COM3:"},
        {&ConfigRecord::DataBits, 2, 7, 8, "8"},
        {&ConfigRecord::DataBits, 2, 8, 7, "7"},
        {&ConfigRecord::DataBits, 2, 5, 7, "7"},
        {&ConfigRecord::Parity, 3, 0, 1, "Even"},
        {&ConfigRecord::Parity, 3, 2, 0, "None"},
        {&ConfigRecord::StopBits, 4, 2, 1, "1"},
    };
    for (const Case &c : cases) {
        // The field is set before the thread starts, so the menu opens on the `from` value.
        Config.*c.field = c.from;
        Start([] { PortMenu(); });
        std::vector<int> keys(static_cast<size_t>(c.row), KeyDown);
        keys.push_back(KeyEnter);
        When("Comm device", keys);
        ASSERT_TRUE(WaitUntil([&] { return Config.*c.field == c.to; })) << c.shown;
        // Comm device is on screen row 5, and each item sits one row lower per step.
        const int row = 5 + c.row;
        EXPECT_TRUE(WaitUntil([&] { return Row(row).find(c.shown) != std::string::npos; }))
            << Row(row);
        Keys({KeyEscape});
        Finish();
    }
}

TEST_F(SetupMenus, SpeedOutOfRangeIsRefusedWithTheRange)
{
    Config.Speed = 2400;
    Start([] { PortMenu(); });
    // Down and ENTER edit Speed; four Dels clear "2400" and 10 is typed in.
    When("Comm device", {KeyDown, KeyEnter, KeyDel, KeyDel, KeyDel, KeyDel, '1', '0', KeyEnter});
    // Two Dels clear "10" before 9600 is typed.
    When("10 is out of range: enter 50 to 999999", {KeyDel, KeyDel, '9', '6', '0', '0', KeyEnter});
    ASSERT_TRUE(WaitUntil([] { return Config.Speed == 9600; }));
    Keys({KeyEscape});
    Finish();
}

TEST_F(SetupMenus, ChangingThePortReopensTheLineOnTheNewDevice)
{
    ScopedEnv com2("VR_COM2", nullptr);
    ScopedEnv com3("VR_COM3", "/dev/vantorel-test-com3");
    Config.Port = 1;
    // Taking the log empties it, so the later log holds only what this run did.
    FakeLine.TakeLog();
    Start([] { RunCommand("PORTCONFIG"); });
    // Two ENTERs step Port from 1 through 2 to 3; Escape then leaves the menu.
    When("Comm device", {KeyEnter, KeyEnter, KeyEscape});
    Finish();
    EXPECT_EQ(Config.Port, 3);
    const std::vector<std::string> log = FakeLine.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "open /dev/vantorel-test-com3"), log.end())
        << ::testing::PrintToString(log);
}

TEST_F(SetupMenus, EmulationMenuStepsAndSelects)
{
    Config.Emulation = 2;
    Start([] { EmulationMenu(); });
    When("Terminal emulation", {KeyEnter});
    // From 2, one ENTER steps to 3 and the next wraps to 0.
    ASSERT_TRUE(WaitUntil([] { return Config.Emulation == 3; }));
    Keys({KeyEnter});
    ASSERT_TRUE(WaitUntil([] { return Config.Emulation == 0; }));
    Keys({KeyEscape});
    Finish();
    // Selecting emulation 0 must also switch the active receive handler to row 0's handler.
    EXPECT_EQ(ActiveEmulation().ReceiveChar, EmulationRows[0]->ReceiveChar);
}
