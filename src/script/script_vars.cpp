/*
 * Maps script variable names to setter and getter pairs for SetVR and GetVR. Each row of the
 * static table reads or changes the configuration record, the script state, the terminal, or the
 * phone-book entry chosen by DIALERNUMBER. Many setters apply a change at once, for instance by
 * reopening the port or reloading a file. Names match without case; a setter returns an empty
 * string on success or the text to show, and unknown names are ignored on set and read as empty.
 */
#include "script/script_vars.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <strings.h>

#include "config/config_record.h"
#include "dialer/book_table.h"
#include "dialer/phone_book.h"
#include "emulation/emulation.h"
#include "keys/macro_file.h"
#include "keys/translate_tables.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "screen/windows.h"
#include "scrollback/capture.h"
#include "scrollback/scroll_back.h"
#include "script/script_functions.h"
#include "services/usage_log.h"
#include "services/working_dir.h"

namespace {

// Holds a reference to the caller's value text, so it must not outlive the SetScriptVariable call
// that builds it; third is null when SetVR got two arguments.
struct Value {
    const std::string &text;
    const std::string *third;
    long Number() const { return LeadingNumber(text); }
    // True only for ON or TRUE in any case, or exactly "1"; "2", "yes" and an empty value all give
    // false.
    bool Flag() const
    {
        return strcasecmp(text.c_str(), "ON") == 0 || strcasecmp(text.c_str(), "TRUE") == 0 ||
               text == "1";
    }
};

// A setter returns "" when it took the value, else why it refused it.
using Setter = std::function<std::string(const Value &)>;
using Getter = std::function<std::string()>;

// Every row has both functions, including read-only names, whose setter accepts and ignores the
// value.
struct Variable {
    const char *name;
    Setter set;
    Getter get;
};

std::string Num(long n)
{
    return std::to_string(n);
}

// Copies at most limit characters and always terminates. The size handed to snprintf is limit + 1,
// never more than N, so a limit of 30 on a 21-byte field still stops at 20 characters.
template <size_t N>
void CopyCut(char (&field)[N], const std::string &text, size_t limit = N - 1)
{
    std::snprintf(field, limit + 1 < N ? limit + 1 : N, "%s", text.c_str());
}

Variable NumberField(const char *name, int16_t &field)
{
    // The number is stored into the int16_t field without a range check.
    return {name, [&field](const Value &v) { field = static_cast<int16_t>(v.Number()); return std::string(); },
            [&field] { return Num(field); }};
}

Variable FlagField(const char *name, int16_t &field)
{
    return {name, [&field](const Value &v) { field = v.Flag() ? 1 : 0; return std::string(); },
            [&field] { return Num(field); }};
}

template <size_t N>
Variable StringField(const char *name, char (&field)[N])
{
    return {name, [&field](const Value &v) { CopyCut(field, v.text); return std::string(); },
            [&field] { return std::string(field); }};
}

void ReopenPort()
{
    OpenPort(Config.Port, Config.Speed, Config.Parity, Config.DataBits, Config.StopBits);
}

// Any port setting change reopens the port with all five current settings from the configuration.
Variable PortField(const char *name, int16_t &field)
{
    return {name, [&field](const Value &v) { field = static_cast<int16_t>(v.Number()); ReopenPort(); return std::string(); },
            [&field] { return Num(field); }};
}

PhoneEntry *CurrentEntry()
{
    // dialerNumber is 1-based; no loaded book, or a number outside 1 to PhoneEntryCount, gives
    // null.
    const int n = ScriptState.dialerNumber.load();
    if (!Phone || n < 1 || n > PhoneEntryCount)
        return nullptr;
    return &Phone->Entries[n - 1];
}

// Refusal text for the dialer-entry variables when no entry can be selected.
const char *NoBook = "No dialing directory is loaded";

template <typename Set, typename Get>
Variable EntryField(const char *name, Set set, Get get)
{
    // Setting without a current entry refuses with NoBook, while reading without one gives an
    // empty string.
    return {name,
            [set](const Value &v) {
                PhoneEntry *e = CurrentEntry();
                if (!e)
                    return std::string(NoBook);
                set(*e, v);
                return std::string();
            },
            [get] {
                PhoneEntry *e = CurrentEntry();
                return e ? get(*e) : std::string();
            }};
}

std::string CurrentDirectory()
{
    // InitWorkingDir runs first so WorkingDir is filled before it is read.
    InitWorkingDir();
    return WorkingDir;
}

const std::vector<Variable> &Variables()
{
    // Built once on first use. The field helpers capture configuration fields by reference, so
    // setters change the shared records directly.
    static const std::vector<Variable> table = {
        {"TIMEOUT", [](const Value &v) { ScriptState.timeout = static_cast<int>(v.Number()); return std::string(); },
         [] { return Num(ScriptState.timeout.load()); }},
        {"ECHOBACK", [](const Value &v) { ScriptState.echoBack = v.Flag(); return std::string(); },
         [] { return Num(ScriptState.echoBack.load()); }},
        {"FGCOLOR", [](const Value &v) { TermSetFg(static_cast<int>(v.Number() & 0xFF)); return std::string(); },
         [] { return Num(TermGetAttr() & 15); }},
        {"BGCOLOR", [](const Value &v) { TermSetBg(static_cast<int>(v.Number())); return std::string(); },
         [] { return Num((TermGetAttr() >> 4) & 7); }},
        {"CURSORX", [](const Value &v) { TermGotoXY(static_cast<int>(v.Number()), TermGetRow()); return std::string(); },
         [] { return Num(TermGetCol()); }},
        {"CURSORY", [](const Value &v) { TermGotoXY(TermGetCol(), static_cast<int>(v.Number())); return std::string(); },
         [] { return Num(TermGetRow()); }},
        {"EMULATION",
         [](const Value &v) {
             // Out-of-range values are refused before anything changes; a valid one is stored and
             // the emulation switched at once.
             const long n = v.Number();
             if (n < 0 || n > 3)
                 return std::string("SetVR: EMULATION must be 0 to 3");
             Config.Emulation = static_cast<int16_t>(n);
             SelectEmulation(static_cast<int>(n));
             return std::string();
         },
         [] { return Num(Config.Emulation); }},
        NumberField("ECHO", Config.Echo),
        NumberField("LINEFEEDS", Config.LineFeeds),
        {"BSISDEL",
         [](const Value &v) {
             Config.BackspaceIsDel = static_cast<int16_t>(v.Number());
             // Backspace goes out as DEL (127) when on and as itself when off; the output table is
             // then saved through SaveTranslateTable(1).
             OutputTranslateTable[8] = Config.BackspaceIsDel ? 127 : 8;
             (void)SaveTranslateTable(1);
             return std::string();
         },
         [] { return Num(Config.BackspaceIsDel); }},
        {"XONXOFF",
         [](const Value &v) {
             Config.XonXoff = v.Flag();
             // The configuration, the port's own flag and the applied flow control are all updated
             // in one step.
             CommPort.XonXoffActive = Config.XonXoff;
             ApplyFlowControl();
             return std::string();
         },
         [] { return Num(Config.XonXoff); }},
        {"RTSCTS",
         [](const Value &v) {
             Config.RtsCts = v.Flag();
             CommPort.RtsCtsActive = Config.RtsCts;
             ApplyFlowControl();
             return std::string();
         },
         [] { return Num(Config.RtsCts); }},
        {"CAPTURE",
         [](const Value &v) {
             // Turning capture on needs the file name as the third argument, and without one
             // nothing happens; turning it off closes capture only when it is running.
             if (v.Flag()) {
                 if (v.third && CaptureControl(v.third->c_str()) != 0)
                     return "SetVR: cannot capture to " + *v.third;
             } else if (CaptureOn()) {
                 (void)CaptureControl(nullptr);
             }
             return std::string();
         },
         [] { return Num(CaptureOn() ? 1 : 0); }},
        StringField("CAPTUREFILE", Config.CaptureFile),
        {"ONLINE", [](const Value &) { return std::string(); },
         [] { return Num((GetModemStatus() & 0x80) ? 1 : 0); }},
        {"CURRENTDIR",
         [](const Value &v) {
             // Refused with the directory named when SetWorkingDir fails.
             return SetWorkingDir(v.text.c_str()) ? std::string()
                                                  : "SetVR: cannot change to " + v.text;
         },
         [] { return CurrentDirectory(); }},
        {"CURRENTDISK", [](const Value &) { return std::string(); }, [] { return std::string("/"); }},
        StringField("LOGFILE", Config.LogFile),
        {"LOG",
         [](const Value &v) {
             // On with a third argument first replaces the log file name, and the log is opened
             // for appending only when not already open. Off clears the flag and closes the log.
             if (v.Flag()) {
                 if (v.third)
                     CopyCut(Config.LogFile, *v.third);
                 Config.LogEnabled = 1;
                 if (!LogIsOpen() && !LogOpen(Config.LogFile, "a"))
                     return "SetVR: cannot open the log " + std::string(Config.LogFile);
             } else {
                 Config.LogEnabled = 0;
                 LogClose();
             }
             return std::string();
         },
         [] { return Num(Config.LogEnabled); }},
        {"STATUSLINE",
         [](const Value &v) {
             Config.StatusLine = v.Flag();
             // While the status line is on, the text window loses the bottom row: with 25 rows it
             // spans rows 1 to 24.
             SetTextWindow(1, 1, 80, Config.ScreenRows - Config.StatusLine);
             ClearWindow();
             return std::string();
         },
         [] { return Num(Config.StatusLine); }},
        FlagField("DOORWAY", Config.Doorway),
        {"PRINTER",
         [](const Value &v) {
             // Only a change goes to the printer: a second "on" would restart the spooler.
             if (v.Flag() != PrinterOn())
                 PrinterEcho(v.Flag() ? 1 : 0);
             // A request for on that still finds the printer off after the switch is refused as
             // not opened.
             return v.Flag() && !PrinterOn() ? std::string("SetVR: cannot open the printer") : std::string();
         },
         [] { return Num(PrinterOn() ? 1 : 0); }},
        {"PHONEFILE",
         [](const Value &v) {
             // A phone file that does not exist is ignored without a refusal. Otherwise the old
             // book is closed before the name changes and the new one is opened.
             if (!FileExists(v.text.c_str()))
                 return std::string();
             (void)ClosePhoneBook();
             CopyCut(Config.PhoneFile, v.text);
             (void)OpenPhoneBook();
             return std::string();
         },
         [] { return std::string(Config.PhoneFile); }},
        {"MACROFILE",
         [](const Value &v) {
             // As with PHONEFILE, a missing file is ignored silently; an existing one replaces the
             // name and the macros are reloaded.
             if (FileExists(v.text.c_str())) {
                 CopyCut(Config.MacroFile, v.text);
                 (void)LoadMacros();
             }
             return std::string();
         },
         [] { return std::string(Config.MacroFile); }},
        {"XLATEFILE",
         [](const Value &v) {
             if (FileExists(v.text.c_str())) {
                 CopyCut(Config.XlateFile, v.text);
                 // Both translation tables, 0 and 1, are reloaded from the new file.
                 LoadTranslateTable(0);
                 LoadTranslateTable(1);
             }
             return std::string();
         },
         [] { return std::string(Config.XlateFile); }},
        PortField("PORT", Config.Port),
        {"SPEED", [](const Value &v) { Config.Speed = static_cast<int32_t>(v.Number()); ReopenPort(); return std::string(); },
         [] { return Num(Config.Speed); }},
        PortField("PARITY", Config.Parity),
        PortField("DATABITS", Config.DataBits),
        PortField("STOPBITS", Config.StopBits),
        FlagField("LOCKEDPORT", Config.LockedPort),
        {"PIPENAME", [](const Value &v) { CopyCut(Config.PipeName, v.text); ReopenPort(); return std::string(); },
         [] { return std::string(Config.PipeName); }},
        FlagField("IGNORECARRIER", Config.IgnoreCarrier),
        FlagField("CONNECTPOPUP", Config.ConnectPopup),
        FlagField("MUSIC", Config.Music),
        FlagField("DIALERONSTARTUP", Config.DialerOnStartup),
        {"SCROLLBACK",
         [](const Value &v) {
             // Only a change starts or stops the scroll-back, so setting the current state again
             // does nothing.
             const int16_t want = v.Flag() ? 1 : 0;
             if (want != (Config.ScrollBack ? 1 : 0)) {
                 Config.ScrollBack = want;
                 if (want)
                     ScrollBackStart();
                 else
                     ScrollBackStop();
             }
             return std::string();
         },
         [] { return Num(Config.ScrollBack); }},
        NumberField("CONNECTTIMEOUT", Config.ConnectTimeout),
        NumberField("REDIALWAIT", Config.RedialDelay),
        NumberField("PACING", Config.Pacing),
        StringField("EDITOR", Config.EditorCommand),
        StringField("ULDIR", Config.UploadDir),
        StringField("DLDIR", Config.DownloadDir),
        StringField("DUMPFILE", Config.DumpFile),
        {"LOCALONLY", [](const Value &v) { ScriptState.localOnly = v.Flag(); return std::string(); },
         [] { return Num(ScriptState.localOnly.load()); }},
        {"DIALERNUMBER",
         [](const Value &v) {
             const long n = v.Number();
             // Checked against the range 1 to PhoneEntryCount only, not against whether a book is
             // loaded.
             if (n < 1 || n > PhoneEntryCount)
                 return "SetVR: DIALERNUMBER must be 1 to " + Num(PhoneEntryCount);
             ScriptState.dialerNumber = static_cast<int>(n);
             return std::string();
         },
         [] { return Num(ScriptState.dialerNumber.load()); }},
        EntryField("DIALERNAME", [](PhoneEntry &e, const Value &v) { CopyCut(e.Name, v.text, 30); },
                   [](PhoneEntry &e) { return std::string(e.Name); }),
        EntryField("DIALERPHONENUMBER", [](PhoneEntry &e, const Value &v) { CopyCut(e.Number, v.text, 40); },
                   [](PhoneEntry &e) { return std::string(e.Number); }),
        EntryField("DialerInfoFile", [](PhoneEntry &e, const Value &v) { CopyCut(e.InfoFile, v.text, 60); },
                   [](PhoneEntry &e) { return std::string(e.InfoFile); }),
        EntryField("DialerSpeed", [](PhoneEntry &e, const Value &v) { e.EntrySpeed = static_cast<int32_t>(v.Number()); },
                   [](PhoneEntry &e) { return Num(e.EntrySpeed); }),
        EntryField("DialerParity",
                   [](PhoneEntry &e, const Value &v) {
                       // Only the first letter counts, without case: E, N and O set 1, 0 and 2.
                       // Anything else, including an empty value, leaves the parity unchanged.
                       const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v.text.empty() ? 0 : v.text[0])));
                       if (c == 'E') e.EntryParity = 1;
                       else if (c == 'N') e.EntryParity = 0;
                       else if (c == 'O') e.EntryParity = 2;
                   },
                   [](PhoneEntry &e) {
                       return std::string(e.EntryParity == 1 ? "Even" : e.EntryParity == 2 ? "Odd" : "None");
                   }),
        EntryField("DialerScriptFile", [](PhoneEntry &e, const Value &v) { CopyCut(e.ScriptFile, v.text, 30); },
                   [](PhoneEntry &e) { return std::string(e.ScriptFile); }),
        EntryField("DialerBits", [](PhoneEntry &e, const Value &v) { e.EntryDataBits = static_cast<uint8_t>(v.Number()); },
                   [](PhoneEntry &e) { return Num(e.EntryDataBits); }),
        EntryField("DialerStop", [](PhoneEntry &e, const Value &v) { e.EntryStopBits = static_cast<uint8_t>(v.Number()); },
                   [](PhoneEntry &e) { return Num(e.EntryStopBits); }),
        EntryField("DialerDuplex",
                   [](PhoneEntry &e, const Value &v) {
                       const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v.text.empty() ? 0 : v.text[0])));
                       // F sets full and H half duplex; any other first letter leaves it
                       // unchanged.
                       if (c == 'F') e.Duplex = 0;
                       else if (c == 'H') e.Duplex = 1;
                   },
                   [](PhoneEntry &e) { return std::string(e.Duplex ? "Half" : "Full"); }),
        EntryField("DialerPassword", [](PhoneEntry &e, const Value &v) { CopyCut(e.Password, v.text, 30); },
                   [](PhoneEntry &e) { return std::string(e.Password); }),
        EntryField("DialerProtocol",
                   [](PhoneEntry &e, const Value &v) {
                       // Stored as the uppercased first letter; an empty value stores 0, which
                       // reads back as an empty string.
                       e.EntryProtocol = static_cast<char>(std::toupper(static_cast<unsigned char>(v.text.empty() ? 0 : v.text[0])));
                   },
                   [](PhoneEntry &e) { return e.EntryProtocol ? std::string(1, e.EntryProtocol) : std::string(); }),
        EntryField("DialerEmulation",
                   [](PhoneEntry &e, const Value &v) {
                       e.EntryEmulation = static_cast<char>(std::toupper(static_cast<unsigned char>(v.text.empty() ? 0 : v.text[0])));
                   },
                   [](PhoneEntry &e) { return e.EntryEmulation ? std::string(1, e.EntryEmulation) : std::string(); }),
        EntryField("DialerLastCall", [](PhoneEntry &e, const Value &v) { CopyCut(e.LastCall, v.text, 8); },
                   [](PhoneEntry &e) { return std::string(e.LastCall); }),
        EntryField("DialerTotalCalls", [](PhoneEntry &e, const Value &v) { e.TotalCalls = static_cast<uint16_t>(v.Number()); },
                   [](PhoneEntry &e) { return Num(e.TotalCalls); }),
        {"DialerFreeEntry", [](const Value &) { return std::string(); },
         [] {
             if (!Phone)
                 return std::string();
             // Gives the 1-based number of the first entry among the first 199 with both name and
             // number empty, or 200 when none is found. With entries 1 to 4 used and 5 empty the
             // result is "5".
             for (int i = 0; i < 199 && i < PhoneEntryCount; ++i)
                 if (Phone->Entries[i].Name[0] == 0 && Phone->Entries[i].Number[0] == 0)
                     return Num(i + 1);
             return Num(200);
         }},
    };
    return table;
}

const Variable *Find(const std::string &name)
{
    // Searches the table in order without case, so "timeout" and "TimeOut" both find TIMEOUT; the
    // first match wins.
    for (const Variable &v : Variables())
        if (strcasecmp(v.name, name.c_str()) == 0)
            return &v;
    return nullptr;
}

}

bool SetScriptVariable(const std::string &name, const std::string &value, const std::string *third,
                       std::string &refusal)
{
    const Variable *v = Find(name);
    // An unknown name is not an error: nothing is set and no refusal is returned.
    if (!v)
        return true;
    refusal = v->set(Value{value, third});
    return refusal.empty();
}

std::string GetScriptVariable(const std::string &name)
{
    const Variable *v = Find(name);
    return v ? v->get() : std::string();
}
