/*
 * Drives the first-run dialog on a worker thread through SetupSession, answering each screen once
 * its prompt appears, then checks the returned result, the permanent string, the global Config and
 * the bytes of VR.CFG at fixed offsets. Modems and ModemIndex read the modem file from the build
 * tree so a test can pick a modem by name. Le and Text decode little-endian numbers and
 * NUL-terminated strings from the file image. Further cases cover the device list under the port
 * bar, the note that names each port's device, and a config path that cannot be written.
 */
#include <filesystem>

#include "config/config_file.h"
#include "config/modem_database.h"
#include "fake_dev_tree.h"
#include "session/startup.h"
#include "setup/first_run.h"
#include "setup_fixture.h"

namespace {

std::vector<ModemEntry> Modems()
{
    std::vector<ModemEntry> entries;
    std::string error;
    // A read failure fails the calling test through EXPECT with the reader's error text, and the
    // function still returns whatever entries were read.
    EXPECT_EQ(ReadModemFile(std::string(VR_BINARY_DIR) + "/data/VR.MDM", entries, error), 0) << error;
    return entries;
}

// Returns the 1-based position, which equals the number of Down presses from the list's first row,
// where Enter alone picks "Other". It returns -1 when the name is absent, which the caller's
// ASSERT_GT rejects.
int ModemIndex(const std::string &name)
{
    const std::vector<ModemEntry> all = Modems();
    for (size_t i = 0; i < all.size(); i++)
        if (all[i].name == name)
            return static_cast<int>(i) + 1;
    return -1;
}

int32_t Le(const std::string &file, size_t offset, int bytes)
{
    int32_t v = 0;
    // Assembles the bytes low byte first. A 2-byte value is sign-extended through int16_t, so the
    // bytes FE FF give -2, not 65534.
    for (int i = 0; i < bytes; i++)
        v |= static_cast<int32_t>(static_cast<uint8_t>(file[offset + i])) << (8 * i);
    return bytes == 2 ? static_cast<int16_t>(v) : v;
}

std::string Text(const std::string &file, size_t offset)
{
    // Reads up to the first NUL from offset; c_str guarantees a terminator at the end of the
    // image.
    return std::string(file.c_str() + offset);
}

}  // namespace

class FirstRun : public SetupSession {
protected:
    // Starts at -2 so a dialog that never returned can be told apart from its 0 and 1 results.
    int result = -2;
    std::string permanent;
    void StartDialog()
    {
        Start([this] { result = FirstRunSetup("2.1/THREAD", permanent); });
    }
};

TEST_F(FirstRun, ModemFromTheListWithNotesAndALowerSpeed)
{
    const int usr = ModemIndex("U.S. Robotics Sportster 14,400 Fax");
    ASSERT_GT(usr, 0);
    StartDialog();
    When("Choose the device your modem is on:", {KeyRight, KeyEnter});   // COM3
    // usr Down presses from the list's first row land on the chosen modem.
    std::vector<int> down(static_cast<size_t>(usr), KeyDown);
    down.push_back(KeyEnter);
    When("Press ENTER to select a modem", down);
    When("IMPORTANT INFORMATION FOR YOUR MODEM:", {' '});
    // 38,400 is highlighted; 9,600 is two to the left.
    When("The selected modem has the default speed highlighted below:", {KeyLeft, KeyLeft, KeyEnter});
    When("Choose a color scheme:", {KeyRight, KeyRight, KeyEnter});        // Big Blue
    When("The default configuration has been created", {KeyEnter});        // Load Vantorel
    Finish();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(permanent, "AT&F1&W");
    EXPECT_TRUE(ScreenHas("   Modem : U.S. Robotics Sportster 14,400 Fax"));

    const std::string file = Read(Path("VR.CFG"));
    // The first-run write is 2774 bytes; the full save below, which includes the protocol table,
    // is 9354 bytes.
    ASSERT_EQ(file.size(), 2774u);
    struct Field { const char *what; size_t offset; int bytes; int32_t value; };
    const Field fields[] = {
        {"MenuTextFg (Big Blue)", 17, 2, 1},  {"MenuBg (Big Blue)", 19, 2, 7},
        {"StatusFg (Big Blue)", 45, 2, 14},   {"StatusRow", 177, 2, 25},
        {"Port COM3", 191, 2, 3},             {"NetworkType", 193, 2, 0},
        {"Speed", 195, 4, 9600},              {"LockedPort from the modem's 38400", 199, 2, 1},
        {"DataBits", 201, 2, 8},              {"RtsCts", 239, 2, 1},
        {"Echo", 1105, 2, 0},                 {"LineFeeds", 1107, 2, 0},
        {"XonXoff", 1109, 2, 0},              {"Pacing", 1119, 2, 5},
    };
    for (const Field &f : fields)
        EXPECT_EQ(Le(file, f.offset, f.bytes), f.value) << f.what;
    EXPECT_EQ(Text(file, 1652), "AT&F1^M");
    EXPECT_EQ(Text(file, 1713), "ATDT");
    EXPECT_EQ(Text(file, 1835), "^~^~+++^~^~^~ATH0^M") << "the hang-up string is never the modem's";
    EXPECT_EQ(Text(file, 1896), "CONNECT");
    EXPECT_EQ(Text(file, 2018), "NO DIAL TONE");

    // The first orderly exit saves the whole record, protocol table included.
    ASSERT_EQ(SaveConfig(), 0);
    EXPECT_EQ(std::filesystem::file_size(Path("VR.CFG")), 9354u);
}

TEST_F(FirstRun, NamedPipeAndEscapeInTheModemListGiveTheBuiltInModem)
{
    // The tree gives one by-id name, the ttyUSB0 it links to, and a tty0 that the expected row
    // leaves out.
    FakeDevTree tree({"serial/by-id/usb-Test_01-if00", "ttyUSB0", "tty0"});
    StartDialog();
    When("COM1   COM2   COM3   COM4   Named Pipe", {});
    // The adapters found here, by their stable names first, below the bar of ports (which once
    // was drawn over them).
    std::string devices = Row(21);
    EXPECT_EQ(devices.erase(devices.find_last_not_of(' ') + 1),
              "  Devices here: /dev/serial/by-id/usb-Test_01-if00, /dev/ttyUSB0");
    // The bar starts on COM2, since one Right gives COM3 and one Left gives COM1, so three Rights
    // reach Named Pipe.
    Keys({KeyRight, KeyRight, KeyRight, KeyEnter});
    When("Name of the pipe:", {KeyEnter});
    // Escape in the modem list takes the built-in modem: no information screen, no permanent
    // string, ATZ^M as the init string and 2,400 as the speed.
    When("Press ENTER to select a modem", {KeyEscape});
    // 2,400 is highlighted for "Other modem not listed".
    When("The selected modem has the default speed highlighted below:", {KeyEnter});
    When("Choose a color scheme:", {KeyEnter});
    When("The default configuration has been created", {KeyEnter});
    Finish();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(permanent.empty());
    EXPECT_FALSE(ScreenHas("IMPORTANT INFORMATION"));
    // Port 9 is the named pipe, as the Port menu's "Pipe" choice also shows.
    EXPECT_EQ(Config.Port, 9);
    EXPECT_STREQ(Config.PipeName, "\\PIPE\\VRMODEM");
    EXPECT_EQ(Config.Speed, 2400);
    EXPECT_EQ(Config.LockedPort, 0);
    EXPECT_STREQ(Config.ModemInit, "ATZ^M");
    EXPECT_STREQ(Config.NoConnect3, "VOICE");
    EXPECT_EQ(Config.MenuHighlightBg, 3) << "Cool Cyan";
    EXPECT_EQ(std::filesystem::file_size(Path("VR.CFG")), 2774u);
}

TEST_F(FirstRun, PortQuestionShowsTheDeviceOfEachNumber)
{
    ScopedEnv com1("VR_COM1", Path("line1").c_str());
    ScopedEnv com2("VR_COM2", Path("absent").c_str());
    Write(Path("line1"), "");
    EXPECT_EQ(PortDeviceNote(1), Path("line1") + " (found)");
    EXPECT_EQ(PortDeviceNote(2), Path("absent") + " (not found)");
    ScopedEnv com3("VR_COM3", nullptr);
    // With VR_COM3 unset, port 3 falls back to /dev/ttyS2. Whether that exists depends on the
    // machine, so only the prefix is checked.
    EXPECT_EQ(PortDeviceNote(3).rfind("/dev/ttyS2 (", 0), 0u);
}

TEST_F(FirstRun, AFileThatCannotBeWrittenIsReportedAndTheChoicesStay)
{
    // A directory at the config path makes opening the file for writing fail.
    std::filesystem::create_directory(Path("VR.CFG"));
    StartDialog();
    When("Choose the device your modem is on:", {KeyLeft, KeyEnter});      // COM1
    When("Press ENTER to select a modem", {KeyEnter});                       // Other
    // For "Other", 2,400 is highlighted, so one Right gives the 4,800 checked at the end.
    When("The selected modem has the default speed highlighted below:", {KeyRight, KeyEnter});
    When("Choose a color scheme:", {KeyEnter});
    When("Sorry: error while opening config file", {});
    When("The default configuration has been created", {KeyRight, KeyEnter});   // Edit
    When("Emulations", {KeyEscape, KeyDown, KeyEnter});   // the setup menus: exit without saving
    Finish();
    // 1 reports the failed write; Config still holds the choices made in the dialog.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Config.Port, 1);
    EXPECT_EQ(Config.Speed, 4800);
    EXPECT_TRUE(std::filesystem::is_directory(Path("VR.CFG")));
}
