/*
 * Builds the default configuration. SetConfigDefaults zeroes the record and then sets each block
 * in file order, calling the colour, modem-string and protocol-table helpers, which can also be
 * used alone on a loaded record. Colour schemes come from a table indexed by the ColorScheme
 * value, and the editor command comes from the environment when it fits its slot.
 */
#include "config/config_defaults.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "config/byte_codec.h"

namespace {

// Fields follow the colour block's order with its reserved bytes left out, the order
// ApplyColorScheme assigns them in.
struct SchemeColors {
    int16_t terminalFg, terminalBg, messageFg, menuTextFg, menuBg, menuSecondaryFg;
    int16_t menuBorderFg, menuBorderBg, menuHighlightFg, menuHighlightBg, statusFg, statusBg;
};

// Indexed by ColorScheme; the four rows match NeatoNeon = 3 as the highest value.
constexpr SchemeColors Schemes[] = {
    {7, 0, 15, 15, 7, 14, 15, 7, 14, 3, 0, 3},    // Cool Cyan
    {7, 0, 15, 7, 0, 15, 15, 0, 0, 7, 0, 7},      // Moronic Monochrome
    {7, 0, 15, 1, 7, 15, 15, 7, 15, 1, 14, 1},    // Big Blue
    {7, 0, 15, 14, 2, 10, 12, 2, 15, 5, 12, 0},   // Neat-o Neon
};

// The user's own editor; one that does not fit the field would be run cut short.
const char *DefaultEditor(size_t room)
{
    // VISUAL is tried before EDITOR, and empty values are skipped; strlen < room leaves space for
    // the terminator, so SetSlot never cuts the name.
    for (const char *name : {"VISUAL", "EDITOR"}) {
        const char *value = std::getenv(name);
        if (value && *value && std::strlen(value) < room)
            return value;
    }
    return "vi";
}

} // namespace

void ApplyColorScheme(ConfigRecord &cfg, int scheme)
{
    // Keeps the index inside the four rows of Schemes.
    if (scheme < 0 || scheme > NeatoNeon)
        scheme = CoolCyan;
    const SchemeColors &s = Schemes[scheme];
    cfg.TerminalFg = s.terminalFg;
    cfg.TerminalBg = s.terminalBg;
    cfg.MessageFg = s.messageFg;
    cfg.MenuTextFg = s.menuTextFg;
    cfg.MenuBg = s.menuBg;
    cfg.MenuSecondaryFg = s.menuSecondaryFg;
    cfg.MenuBorderFg = s.menuBorderFg;
    cfg.MenuBorderBg = s.menuBorderBg;
    cfg.MenuHighlightFg = s.menuHighlightFg;
    cfg.MenuHighlightBg = s.menuHighlightBg;
    cfg.StatusFg = s.statusFg;
    cfg.StatusBg = s.statusBg;
}

void EmptyProtocolTable(ConfigRecord &cfg)
{
    for (ProtocolEntry &row : cfg.ProtocolTable) {
        // Zeroing empties every string and sets the hot key to 0 before the prompt flag is set to
        // 1.
        std::memset(&row, 0, sizeof row);
        row.PromptFlag = 1;
    }
}

void SetPlainModemStrings(ConfigRecord &cfg)
{
    SetSlot(cfg.ModemInit, "ATZ^M");
    SetSlot(cfg.DialPrefix, "ATDT");
    SetSlot(cfg.DialPostfix, "^M");
    SetSlot(cfg.ModemHangup, "^~^~+++^~^~^~ATH0^M");
    SetSlot(cfg.ConnectString, "CONNECT");
    SetSlot(cfg.NoConnect1, "BUSY");
    SetSlot(cfg.NoConnect2, "NO DIAL TONE");
    SetSlot(cfg.NoConnect3, "VOICE");
    SetSlot(cfg.NoConnect4, "NO CARRIER");
    SetSlot(cfg.ModemErrorString, "ERROR");
}

void SetConfigDefaults(ConfigRecord &cfg, int scheme)
{
    // Everything starts at zero, so reserved areas and any field not named below are zero.
    std::memset(&cfg, 0, sizeof cfg);

    cfg.WinLeft = 1;
    cfg.WinTop = 1;
    cfg.WinRight = 80;
    cfg.WinBottom = 25;
    cfg.TextAttr = 7;
    cfg.NormAttr = 7;
    cfg.VideoMode = 3;
    cfg.ScreenHeight = 25;
    cfg.ScreenWidth = 80;
    cfg.CursorX = 1;
    cfg.CursorY = 1;

    ApplyColorScheme(cfg, scheme);

    // Follows ScreenHeight, so the status line sits on row 25.
    cfg.StatusRow = cfg.ScreenHeight;
    cfg.StatusClock = 1;
    cfg.StatusOnlineTimer = 1;
    cfg.StatusPortInfo = 1;
    cfg.ScreenRows = 25;
    cfg.ExtendedRows = 0;
    cfg.StatusLine = 1;

    cfg.Port = 2;
    cfg.NetworkType = 0;
    cfg.Speed = 2400;
    cfg.LockedPort = 0;
    cfg.DataBits = 8;
    cfg.Parity = 0;
    cfg.StopBits = 1;
    // Eight ports: the first four get addresses and IRQs, the rest address 0 with IRQ 4; the
    // arrays are the 16-byte size of each member.
    const int16_t addresses[8] = {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0, 0, 0, 0};
    const int16_t irqs[8] = {4, 3, 4, 3, 4, 4, 4, 4};
    std::memcpy(cfg.PortAddress, addresses, sizeof addresses);
    std::memcpy(cfg.PortIrq, irqs, sizeof irqs);
    cfg.RtsCts = 1;

    // The slot size goes in, so an environment value that would be cut falls back to "vi".
    SetSlot(cfg.EditorCommand, DefaultEditor(sizeof cfg.EditorCommand));
    SetSlot(cfg.PhoneFile, "VRFON");
    SetSlot(cfg.ProtocolDir, "C:\\PROTOCOL");
    SetSlot(cfg.MacroFile, "VR.MAC");
    SetSlot(cfg.XlateFile, "VR.XLT");
    cfg.Emulation = 1;
    cfg.LogEnabled = 0;
    SetSlot(cfg.LogFile, "VRUSE.LOG");
    SetSlot(cfg.CaptureFile, "CAPTURE.FIL");
    SetSlot(cfg.ScrollSaveFile, "SCROLL.SAV");
    SetSlot(cfg.PhoneSaveFile, "PHONE.SAV");
    SetSlot(cfg.DumpFile, "DUMP.SCR");
    cfg.Echo = 0;
    cfg.LineFeeds = 0;
    cfg.XonXoff = 0;
    cfg.BiosVideo = 0;
    cfg.ScrollBack = 1;
    cfg.ConnectTimeout = 45;
    cfg.RedialDelay = 5;
    cfg.Pacing = 5;
    cfg.Doorway = 0;
    cfg.DefaultProtocol = 1;
    cfg.NormalCursor = 1;
    cfg.BackspaceIsDel = 0;
    cfg.GeneralReserved1 = 0;
    SetSlot(cfg.QuotePrefix, ">");
    cfg.IgnoreCarrier = 0;
    cfg.GeneralReserved2 = 1;
    cfg.DialerOnStartup = 0;
    cfg.Music = 1;
    cfg.ConnectPopup = 0;

    SetPlainModemStrings(cfg);
    EmptyProtocolTable(cfg);
}
