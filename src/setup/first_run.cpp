/*
 * Runs the first-start dialog on the plain console: a bar for the port (COM1 to COM4 or a named
 * pipe), a scrolling list of modems from the modem file, a speed bar, a colour-scheme bar and a
 * closing choice. Answers go into a local ConfigRecord that starts from SetConfigDefaults;
 * ApplyModem copies the chosen entry's line settings and strings, then fixed defaults and the
 * scheme are laid over it before it becomes the global Config and is saved. ChooseModem and
 * FirstRunSetup each read the modem file, and the index one returns is looked up in the other's
 * read, so both reads must list the entries in the same order.
 */
#include "setup/first_run.h"

#include <cstdio>
#include <string>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_defaults.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "config/file_names.h"
#include "config/modem_database.h"
#include "platform/serial/serial.h"
#include "platform/serial/device_watch.h"
#include "platform/serial/serial.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/menus.h"
#include "screen/windows.h"
#include "setup/setup_menus.h"
#include "transfer/protocol_table.h"

namespace {

// The three colour values are the plain text attributes used until a colour scheme exists; they
// are passed straight to SetTextAttr and the menu colour fields.
enum : int { KeyEnter = 0x1C0D, KeyEsc = 0x011B, LightGrey = 7, Black = 0, White = 15 };

// ChooseModem stores this variable's address in its menu layout, so it has to outlive the menu,
// which a namespace-scope constant does.
const int16_t HelpRow = 25;

// A one-line menu bar on the cursor's row in the fixed colours; returns the item on ENTER.
int AskBar(const char *const *items, const char *const *help, int current, int fg = LightGrey,
           int bg = Black)
{
    // Returns the 0-based index of the chosen item; the port bar shows this, where index 4 is
    // "Named Pipe". Only the closing bar passes colours of its own.
    return AskOnBar(items, help, current, fg, bg);
}

std::string PipeQuestion()
{
    GotoXY(1, 8);
    ConsolePuts("  Name of the pipe: ");
    // The pipe name starts filled in, and the user edits it in place.
    char name[61] = "\\PIPE\\VRMODEM";
    // Editing ends on scan code 0x1C or character 13; KeyListEnd closes each list.
    static const int exitScans[] = {0x1C, KeyListEnd};
    static const int exitChars[] = {13, KeyListEnd};
    SetCursorShape(CURSOR_UNDERLINE);
    // At most 60 characters are kept, which the 61-byte buffer holds along with its terminator.
    EditLine(name, 60, 58, nullptr, exitScans, exitChars, 0);
    return name;
}

void Missing()
{
    // Only prints; each caller returns -1 on its own.
    ConsolePuts("Unable to find VR.MDM, exiting...\n\r");
}

// Cuts a notes text into console lines.
std::string ConsoleLines(const std::string &text)
{
    // Each LF becomes "\n\r" and every CR is dropped, so "a\r\nb" comes out as "a\n\rb" and gives
    // no doubled line breaks.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\n\r";
        else if (c != '\r')
            out += c;
    }
    return out;
}

void ApplyModem(ConfigRecord &cfg, const ModemEntry *m)
{
    // A null entry stands for "Other modem not listed": the port is unlocked, the speed is 2400
    // and the plain modem strings are used.
    if (!m) {
        cfg.LockedPort = 0;
        cfg.Speed = 2400;
        SetPlainModemStrings(cfg);
        return;
    }
    cfg.Speed = m->speed;
    cfg.LockedPort = m->lockedPort;
    // FirstRunSetup later overwrites XonXoff and RtsCts with its own defaults, so of these four
    // fields only the speed (as the highlighted default) and LockedPort carry on.
    cfg.XonXoff = m->xonXoff;
    cfg.RtsCts = m->rtsCts;
    SetSlot(cfg.ModemInit, m->init.c_str());
    SetSlot(cfg.DialPrefix, m->dialPrefix.c_str());
    SetSlot(cfg.DialPostfix, m->dialPostfix.c_str());
    // Every modem gets the same hangup string; the entry has no field for it.
    SetSlot(cfg.ModemHangup, "^~^~+++^~^~^~ATH0^M");
    SetSlot(cfg.ConnectString, m->connect.c_str());
    // Entries 0 to 3 of noConnect fill the four no-connect slots.
    SetSlot(cfg.NoConnect1, m->noConnect[0].c_str());
    SetSlot(cfg.NoConnect2, m->noConnect[1].c_str());
    SetSlot(cfg.NoConnect3, m->noConnect[2].c_str());
    SetSlot(cfg.NoConnect4, m->noConnect[3].c_str());
    SetSlot(cfg.ModemErrorString, m->error.c_str());
}

}  // namespace

std::string PortDeviceNote(int port)
{
    char path[256];
    // SerialDevicePath writes the device path for COM number `port` into the buffer; the note then
    // says whether that path exists.
    SerialDevicePath(port, path, sizeof path);
    return std::string(path) + (FileExists(path) ? " (found)" : " (not found)");
}

std::string SerialDevicesHere(size_t width)
{
    std::string text;
    for (const std::string &device : ListSerialDevices())
        text += (text.empty() ? "Devices here: " : ", ") + device;
    // Longer text is cut to width-3 characters plus "...", exactly `width` long; the caller passes
    // 152, which is two 76-column rows.
    if (text.size() > width)
        text = text.substr(0, width - 3) + "...";
    return text;
}

int ChooseModem()
{
    std::vector<ModemEntry> entries;
    std::string error;
    // The dialog stops only when the read reports an error and yields no entries; a read that
    // reports an error but still yields entries goes on with them.
    if (ReadModemFile(DataFilePath(ModemFileName), entries, error) != 0 && entries.empty()) {
        Missing();
        return -1;
    }
    // Only the first ModemListMax entries are offered, so the index returned never goes past them.
    if (entries.size() > ModemListMax)
        entries.resize(ModemListMax);
    std::vector<MenuItem> items;
    std::vector<const char *> help;
    static const char *const helpText = "\xB1 ESC=exit \xB1 ARROWS=move \xB1 Press ENTER to select a modem";
    // Each label is cut to 40 characters, and each item pushes one help pointer, which keeps
    // help[i] matched to items[i].
    auto add = [&](const std::string &name) {
        MenuItem item{};
        std::snprintf(item.label, sizeof item.label, "%.40s", name.c_str());
        item.labelCells = 40;
        item.type = 'r';
        items.push_back(item);
        help.push_back(helpText);
    };
    // Item 0 comes first, so menu index k (k >= 1) is entry k-1 of the file, which is the
    // numbering the header promises.
    add("Other modem not listed");
    for (const ModemEntry &e : entries)
        add(e.name);
    // The end marker closes the list; no help entry is pushed for it.
    MenuItem end{};
    std::snprintf(end.label, sizeof end.label, "%s", MenuEndLabel);
    items.push_back(end);

    // Fixed colours: no colour scheme is chosen yet.
    MenuLayout menu = ConfiguredMenu(1, 10, 60, 18, 40, items.data(), help.data(), nullptr);
    menu.helpRow = &HelpRow;
    menu.frameFg = LightGrey;
    menu.frameBg = Black;
    menu.helpFg = Black;
    menu.helpBg = LightGrey;
    menu.textFg = LightGrey;
    menu.textBg = Black;
    menu.hotkeyFg = White;
    menu.barFg = Black;
    menu.barBg = LightGrey;
    const int chosen = MenuSelect(menu);
    // A negative result (ESC) is turned into 0, the "Other modem" item.
    const int result = chosen < 0 ? 0 : chosen;   // ESC: "Other modem not listed"
    SetTextAttr(LightGrey);
    // Rows 11 to 18 are cleared after the menu closes, and the chosen label is echoed on row 11.
    for (int row = 11; row <= 18; row++) {
        GotoXY(1, row);
        ClearToEol();
    }
    GotoXY(1, 11);
    ConsolePrintf("   Modem : %s\n\r", items[static_cast<size_t>(result)].label);
    return result;
}

int FirstRunSetup(const char *version, std::string &permanentInit)
{
    // Cleared first, so every -1 return leaves it empty.
    permanentInit.clear();
    ConfigRecord cfg;
    SetConfigDefaults(cfg);
    SetTextWindow(1, 1, ScreenColumns, ConsoleRows());
    SetTextAttr(LightGrey);
    ClearWindow();
    GotoXY(1, 1);
    ConsolePrintf("\n\r\n\r Welcome to %s\n\r", version);
    ConsolePuts(" Vantorel must know the speed and type of your modem before beginning\n\r\n\r");
    ConsolePuts("  Choose the device your modem is on:\n\r");

    // The port, with the device each COM number opens on this system.
    static const char *const ports[] = {"COM1", "COM2", "COM3", "COM4", "Named Pipe", MenuEndLabel};
    // The strings hold the help texts, so the c_str pointers in portHelpText stay valid while the
    // bar runs.
    std::string portHelp[5];
    const char *portHelpText[5];
    // Only the four COM items get a device note; item 4, the pipe, gets a fixed text.
    for (int i = 0; i < 4; i++) {
        portHelp[i] = "ARROWS=move \xB1 ENTER=select communications port #" + std::to_string(i + 1) +
                      " = " + PortDeviceNote(i + 1);
        portHelpText[i] = portHelp[i].c_str();
    }
    portHelpText[4] = "ARROWS=move \xB1 ENTER=select a named pipe (network modem)";
    // Adapters by their stable names too: what -D or VR_COMn can name.
    // The bar goes where the question left the cursor, not under the list.
    const std::string devices = SerialDevicesHere(2 * 76);
    // The cursor is saved so the bar comes out after the question rather than under the device
    // list on rows 21 and 22.
    const int barX = WhereX(), barY = WhereY();
    GotoXY(1, 21);
    ConsolePrintf("  %.76s", devices.c_str());
    // Text longer than 76 characters goes on to row 22, starting at character 76.
    if (devices.size() > 76) {
        GotoXY(1, 22);
        ConsolePrintf("  %.76s", devices.c_str() + 76);
    }
    GotoXY(barX, barY);
    // Starts on item 1, COM2.
    const int port = AskBar(ports, portHelpText, 1);
    for (int row = 21; row <= 22; row++) {
        GotoXY(1, row);
        ClearToEol();
    }
    // Indexes 0-3 become ports 1-4 and index 4 becomes port 9; COM3 is index 2, which gives Port
    // 3.
    cfg.Port = static_cast<int16_t>(port == 4 ? 9 : port + 1);
    if (cfg.Port == 9) {
        SetSlot(cfg.PipeName, PipeQuestion().c_str());
    } else {
        GotoXY(1, 8);
        // For a COM port, the device path is shown on row 8, where the pipe question would
        // otherwise appear.
        ConsolePrintf("  COM%d opens %.60s", cfg.Port, PortDeviceNote(cfg.Port).c_str());
    }
    SetCursorShape(CURSOR_HIDDEN);
    GotoXY(1, 9);
    ConsolePuts("  Choose a modem from the list below: (Use PageUp and PageDn to scroll)\n\r");

    const int modem = ChooseModem();
    if (modem < 0)
        return -1;
    std::vector<ModemEntry> entries;
    std::string error;
    // The file is read a second time to get the entry behind the index; unlike ChooseModem's read,
    // this one is not capped.
    ReadModemFile(DataFilePath(ModemFileName), entries, error);
    const ModemEntry *chosen = modem > 0 && modem <= static_cast<int>(entries.size())
                                   ? &entries[static_cast<size_t>(modem - 1)]
                                   : nullptr;
    // If the index matches no entry in this second read, the dialog stops just as it does for a
    // missing file.
    if (modem > 0 && !chosen) {
        Missing();
        return -1;
    }
    if (chosen) {
        permanentInit = chosen->permanentInit;
        if (!chosen->notes.empty()) {
            // The modem's notes cover the whole screen until a key is pressed, then the saved
            // screen comes back.
            SavedScreen saved;
            SaveScreen(saved);
            SetTextAttr(White);
            ClearWindow();
            GotoXY(1, 1);
            ConsolePrintf("IMPORTANT INFORMATION FOR YOUR MODEM:\n\r%s\n\rPress any key...",
                          ConsoleLines(chosen->notes).c_str());
            WaitKeyCode();
            RestoreScreen(saved);
            SetTextAttr(LightGrey);
        }
    }
    GotoXY(1, 13);
    ApplyModem(cfg, chosen);

    // The speed: the modem's own is highlighted; the fast ones lock the port.
    static const char *const speeds[] = {"300", "1200", "2400", "4800", "9600", "19,200", "38,400",
                                         "57,600", MenuEndLabel};
    static const int32_t values[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600};
    std::string speedHelp[8];
    const char *speedHelpText[8];
    // The default highlight is item 2 ("2400"), and the loop moves it to the modem's own speed
    // when that speed is listed: a speed of 9600 gives current = 4.
    int current = 2;
    for (int i = 0; i < 8; i++) {
        speedHelp[i] = std::string("ARROWS=move \xB1 ENTER=Set modem speed to ") + speeds[i] + " bps";
        speedHelpText[i] = speedHelp[i].c_str();
        if (values[i] == cfg.Speed)
            current = i;
    }
    // The lock comes from the modem's speed before the user chooses one: a 38400 modem locks the
    // port even when 2400 is then chosen.
    if (cfg.Speed == 19200 || cfg.Speed == 38400 || cfg.Speed == 57600)
        cfg.LockedPort = 1;
    // The cursor goes back to the start of the line, which is cleared before the speed prompt.
    ConsolePuts("\r");
    ClearToEol();
    ConsolePuts("  The selected modem has the default speed highlighted below:\n\r");
    // The bar's index selects the value, so "19,200" at index 5 gives 19200.
    cfg.Speed = values[AskBar(speeds, speedHelpText, current)];

    ConsolePuts("\n\r\n\r  Choose a color scheme:\n\r");
    static const char *const schemes[] = {"Cool Cyan", "Moronic Monochrome", "Big Blue", "Neat-o Neon",
                                          MenuEndLabel};
    static const char *const schemeHelp[] = {
        "ARROWS=move \xB1 ENTER=Cyan color scheme",
        "ARROWS=move \xB1 ENTER=Monochrome or LCD color scheme",
        "ARROWS=move \xB1 ENTER=Blue and grey color scheme",
        "ARROWS=move \xB1 ENTER=Neon color scheme",
    };
    const int scheme = AskBar(schemes, schemeHelp, 0);

    // Everything not asked for takes its default.
    cfg.NetworkType = 0;
    cfg.Echo = 0;
    cfg.LineFeeds = 0;
    cfg.Pacing = 5;
    // These lines overwrite the flow-control settings ApplyModem copied from the modem entry.
    cfg.RtsCts = 1;
    cfg.XonXoff = 0;
    // The window bottom and the status line are both put on the console's last row.
    cfg.ScreenHeight = static_cast<uint8_t>(ConsoleRows());
    cfg.WinBottom = cfg.ScreenHeight;
    cfg.StatusRow = cfg.ScreenHeight;
    ApplyColorScheme(cfg, scheme);
    // Copied before the protocol table is built and the file is saved, because both of those work
    // on the global Config.
    Config = cfg;
    EmptyProtocolTable(Config);
    RegisterProtocols();

    // A failed save is only reported; the return value and the in-memory configuration stay the
    // same.
    if (SaveFirstRunConfig() != 0)
        ConsolePrintf("\n\rSorry: error while opening config file\n\r  %s; going on with these settings",
                      ConfigError().c_str());

    int fg = LightGrey, bg = Black;
    // With Cool Cyan the closing text keeps light grey on black; any other scheme uses its
    // terminal colours.
    if (scheme != CoolCyan) {
        fg = Config.TerminalFg;
        bg = Config.TerminalBg;
        SetTextColor(fg);
        SetTextBackground(bg);
    }
    ConsolePuts("\n\r\n\r  The default configuration has been created\n\r");
    static const char *const closing[] = {"Load Vantorel", "Edit Configuration", MenuEndLabel};
    static const char *const closingHelp[] = {
        "ARROWS=move \xB1 ENTER=Load Vantorel, keeping the default configuration",
        "ARROWS=move \xB1 ENTER=Edit configuration, then load Vantorel",
    };
    const int choice = AskBar(closing, closingHelp, 0, fg, bg);
    // Choice 1 runs the setup menus before returning 1; choice 0 returns at once.
    if (choice == 1)
        SetupMenu();
    return choice;
}
