// The real vr2os2 in tmux on a pty line: the keys a first start programs, a user's macro,
// and the translate tables between the keyboard, the line and the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/far_end.h"
#include "../support/vr_program.h"
#include "config/byte_codec.h"
#include "config/config_defaults.h"
#include "config/config_file.h"
#include "keys/macro_table.h"
#include "keys/translate_tables.h"

namespace fs = std::filesystem;

namespace {

const std::string Binary = VrBinary();

// Each test gets a new directory under /tmp from mkdtemp, which replaces the six X's; every test
// removes it with fs::remove_all at its end.
std::string FreshDir()
{
    char tmpl[] = "/tmp/vrkeysXXXXXX";
    return mkdtemp(tmpl);
}

// Writes the bytes unchanged in binary mode, creating or truncating the file; the temporary stream
// flushes and closes at the end of the statement.
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Starts the program on the far end's pty and answers the modem question.
void StartOnLine(TmuxSession &tmux)
{
    ASSERT_TRUE(tmux.WaitFor("Send initialization string?", 15000)) << tmux.Screen();
    // Answering n declines the initialisation string; the start screen's menu-key line then shows
    // that terminal mode is ready for keys.
    tmux.Keys("n");
    ASSERT_TRUE(tmux.WaitFor("for menu command screen", 15000)) << tmux.Screen();
}

} // namespace

TEST(KeysOverPty, FirstStartProgramsTheArrowsAndNamesTheMenuKey)
{
    const std::string dir = FreshDir();
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    // VR_COM2 points the program's second port at the far end's pty, so what is typed in the pane
    // arrives in remote.Received().
    TmuxSession tmux("VR_COM2=" + remote.Path() + " " + Binary, dir);
    StartOnLine(tmux);
    EXPECT_TRUE(tmux.WaitFor("Press Alt-Z for menu command screen")) << tmux.Screen();
    // The macro file a first start writes must have a size that is a multiple of 103 bytes, and
    // VR.MHF must exist beside it.
    EXPECT_EQ(fs::file_size(dir + "/VR.MAC") % 103, 0u);
    EXPECT_TRUE(fs::exists(dir + "/VR.MHF"));

    struct Case { const char *key, *sent; };
    // Each arrow key and Home and End must send the escape sequence paired with it here.
    const Case cases[] = {{"Up", "\x1b[A"}, {"Down", "\x1b[B"}, {"Right", "\x1b[C"},
                          {"Left", "\x1b[D"}, {"Home", "\x1b[H"}, {"End", "\x1b[K"}};
    std::string all;
    // The far end keeps everything it received, so the expected text grows in all: after Up and
    // Down the wait is for ESC [ A ESC [ B, which checks the keys in order.
    for (const Case &c : cases) {
        tmux.Keys(c.key);
        all += c.sent;
        ASSERT_TRUE(remote.WaitReceived(all)) << c.key << ": " << remote.Received();
    }

    ExitThroughCommandMenu(tmux);
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    fs::remove_all(dir);
}

TEST(KeysOverPty, MacroSendsItsTextAndRunsItsCommandAndTablesTranslate)
{
    const std::string dir = FreshDir();
    // F1 runs a macro; Alt-X leaves.
    std::vector<uint8_t> mac(2 * MR_SIZE);
    MacroRecord f1{}, altX{};
    std::snprintf(f1.name, sizeof f1.name, "F1");
    // The macro sends its plain text to the line and runs {CLRSCR}, which the screen check below
    // watches for.
    std::snprintf(f1.text, sizeof f1.text, "hi there{CLRSCR}");
    // The key codes are set alongside the names; the test relies on the program matching the F1
    // and M-x keys to these records.
    f1.keyCode = 0x3B00;
    std::snprintf(altX.name, sizeof altX.name, "Alt-X");
    std::snprintf(altX.text, sizeof altX.text, "{EXIT}");
    altX.keyCode = 0x2D00;
    EncodeMacroRecord(f1, mac.data());
    EncodeMacroRecord(altX, mac.data() + MR_SIZE);
    WriteBytes(dir + "/VR.MAC", mac);
    // Typed 'a' goes out as 'b'; a received 'x' is shown as 'y'.
    TranslateTable in{}, out{};
    // Both tables start as identity maps over all TranslateTableSize entries, so only the two
    // changed entries alter any byte.
    for (int i = 0; i < TranslateTableSize; i++)
        in[i] = out[i] = static_cast<uint16_t>(i);
    // The out table acts on typed keys before they go on the line, and the in table acts on
    // received bytes before they are shown, as the checks below expect.
    out['a'] = 'b';
    in['x'] = 'y';
    std::vector<uint8_t> xlt(XLT_SIZE);
    EncodeTranslateFile(in, out, xlt.data());
    WriteBytes(dir + "/VR.XLT", xlt);

    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    TmuxSession tmux("VR_COM2=" + remote.Path() + " " + Binary, dir);
    StartOnLine(tmux);

    tmux.Literal("a");
    ASSERT_TRUE(remote.WaitReceived("b")) << remote.Received();
    // No raw 'a' may reach the line: the table must replace the byte, not send both.
    EXPECT_EQ(remote.Received().find('a'), std::string::npos) << remote.Received();
    remote.Send("MARK xxx");
    // All three x's of the received text come back translated, so MARK xxx shows as MARK yyy.
    ASSERT_TRUE(tmux.WaitFor("MARK yyy")) << tmux.Screen();

    tmux.Keys("F1");
    ASSERT_TRUE(remote.WaitReceived("hi there")) << remote.Received();
    bool cleared = false;
    // Polls up to 100 times at 50 ms, 5 s in all, for the macro's {CLRSCR} to wipe MARK off the
    // screen.
    for (int i = 0; i < 100 && !cleared; i++) {
        cleared = tmux.Screen().find("MARK") == std::string::npos;
        if (!cleared)
            usleep(50000);
    }
    EXPECT_TRUE(cleared) << tmux.Screen();

    // The Alt-X macro's {EXIT} asks the usual exit question; y then ends the program with status
    // 0.
    tmux.Keys("M-x");
    ASSERT_TRUE(tmux.WaitFor("Are you sure you want to exit?")) << tmux.Screen();
    tmux.Keys("y");
    EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    fs::remove_all(dir);
}

// "Backspace is DEL" chosen in Setup -> Defaults survives the tables being read again after
// the setup and a new start: the translate file keeps the choice.
TEST(KeysOverPty, BackspaceIsDelChosenInTheDefaultsMenuSticks)
{
    const std::string dir = FreshDir();
    FarEnd remote;
    ASSERT_FALSE(remote.Path().empty());
    {
        TmuxSession tmux("VR_COM2=" + remote.Path() + " " + Binary, dir);
        StartOnLine(tmux);
        tmux.Keys("BSpace");
        // Before the change, the pane's backspace reaches the far end as BS, 0x08.
        ASSERT_TRUE(remote.WaitReceived("\x08")) << "before: the key sends BS";
        tmux.Keys("'C-\\'");
        ASSERT_TRUE(tmux.WaitFor("Command Menu")) << tmux.Screen();
        tmux.Keys("Right Enter");   // "Configuration"
        ASSERT_TRUE(tmux.WaitFor("ENTER=change modem and port configuration")) << tmux.Screen();
        tmux.Keys("Right Enter");   // "Defaults"
        ASSERT_TRUE(tmux.WaitFor("Backspace is DEL")) << tmux.Screen();
        tmux.Keys("Down Down");
        ASSERT_TRUE(tmux.WaitFor("ENTER=Toggle backspace is DEL on/off")) << tmux.Screen();
        tmux.Keys("Enter Escape Escape");   // toggle, leave the drop-down, the bar: exit menu
        ASSERT_TRUE(tmux.WaitFor("Save configuration")) << tmux.Screen();
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.WaitGone("Save configuration")) << tmux.Screen();
        // Waiting for the setup bar to close ensures the tables were read again before the next
        // key is sent.
        ASSERT_TRUE(tmux.WaitGone("Emulations")) << "the setup bar is gone: " << tmux.Screen();
        tmux.Keys("BSpace");
        // The far end keeps all it received, so after the earlier BS the expected text is BS
        // followed by DEL, 0x7f.
        ASSERT_TRUE(remote.WaitReceived("\x08\x7f")) << "after the setup the key sends DEL";
        ExitThroughCommandMenu(tmux);
        ASSERT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    }
    std::ifstream xlt(dir + "/VR.XLT", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(xlt)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), static_cast<size_t>(XLT_SIZE));
    // Entries are two bytes each from XLT_OUTPUT on, so entry 8, the backspace, starts at
    // XLT_OUTPUT + 16; its first byte must be 127.
    EXPECT_EQ(static_cast<uint8_t>(bytes[XLT_OUTPUT + 2 * 8]), 127) << "output entry 8 in VR.XLT";
    {
        // The same far end is reused, so its received text still holds the first session's BS and
        // DEL.
        TmuxSession tmux("VR_COM2=" + remote.Path() + " " + Binary, dir);
        StartOnLine(tmux);
        tmux.Keys("BSpace");
        EXPECT_TRUE(remote.WaitReceived("\x08\x7f\x7f")) << "a new start keeps DEL";
        ExitThroughCommandMenu(tmux);
        EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
    }
    fs::remove_all(dir);
}

// A start without VR.MAC asks for the key set; Enter keeps the one offered, and the start
// screen names the command-menu key of the set chosen, which opens the menu.
TEST(KeysOverPty, StartWithoutAMacroFileAsksForTheKeySet)
{
    struct Case { const char *keys, *menuKey, *tmuxKey, *set; };
    // From the offered Procomm+ set, Enter keeps it and Left Enter picks Vantorel; each set's menu
    // key is given both as the screen shows it and in tmux's spelling.
    const Case cases[] = {
        {"Enter", "Alt-Z", "M-z", "Procomm+"},
        {"Left Enter", "Ctrl-Home", "C-Home", "Vantorel"},
    };
    for (const Case &c : cases) {
        const std::string dir = FreshDir();
        // A saved default configuration comes first, and removing VR_NO_FIRST_RUN lets the missing
        // VR.MAC bring up the key-set question.
        ConfigRecord cfg{};
        SetConfigDefaults(cfg);
        std::string error;
        ASSERT_EQ(SaveConfigFile(cfg, dir + "/VR.CFG", CFG_FILE_SIZE, error), 0) << error;
        FarEnd remote;
        ASSERT_FALSE(remote.Path().empty());
        TmuxSession tmux("env -u VR_NO_FIRST_RUN VR_COM2=" + remote.Path() + " " + Binary, dir);
        ASSERT_TRUE(tmux.WaitFor("Choose the key set you wish to emulate:", 15000)) << tmux.Screen();
        const std::string screen = tmux.Screen();
        // All five key sets must be offered on the question's screen.
        for (const char *name : {"Vantorel", "Procomm+", "Qmodem", "Telix", "Boyan"})
            EXPECT_NE(screen.find(name), std::string::npos) << name << "\n" << screen;
        EXPECT_NE(screen.find("ENTER=Use Procomm+ key set"), std::string::npos) << screen;
        tmux.Keys(c.keys);
        StartOnLine(tmux);
        EXPECT_TRUE(tmux.WaitFor(std::string("Press ") + c.menuKey + " for menu command screen"))
            << c.set << "\n" << tmux.Screen();
        // Pressing the named key must open the menu, which shows that the start screen's text and
        // the key binding agree.
        tmux.Keys(c.tmuxKey);
        EXPECT_TRUE(tmux.WaitFor("Command Menu")) << c.set << "\n" << tmux.Screen();
        tmux.Keys("Escape");
        ExitThroughCommandMenu(tmux);
        EXPECT_TRUE(tmux.WaitFor("EXITED=0", 15000)) << tmux.Screen();
        // Whichever set was chosen, the macro file holds only whole records.
        EXPECT_EQ(fs::file_size(dir + "/VR.MAC") % MR_SIZE, 0u);
        fs::remove_all(dir);
    }
}
