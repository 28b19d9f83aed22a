/*
 * Parses the program's arguments into a CommandLine in two passes. TakeOptions matches each dash
 * word against the Options table, stores its value through the row's apply function and passes
 * every other word on. The first bad or missing value stops the parse with a message in badValue.
 * ParseCommandLine then reads the leftover words by the older rules: NOFIFO, /S script names, and
 * a remaining word that looks like an option, which is reported in unknownOption.
 */
#include "session/command_line.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace {
constexpr size_t ScriptNameMax = 80;  // the name buffer of the original holds 80

bool LooksLikeOption(const char *word)
{
    // A lone - is not an option, but any word starting with / is, so a leftover path such as
    // /dev/ttyS0 is reported as unknown.
    return (word[0] == '-' && word[1] != '\0') || word[0] == '/';
}

struct Choice { const char *word; int value; };

// The rates the serial driver can be set to.
const long Speeds[] = {50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600,
                       19200, 38400, 57600, 115200, 230400, 460800, 500000, 576000, 921600};
const char SpeedList[] = "50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, "
                         "19200, 38400, 57600, 115200, 230400, 460800, 500000, 576000, 921600";

const Choice Parities[] = {{"none", 0}, {"even", 1}, {"odd", 2}, {"n", 0}, {"e", 1}, {"o", 2}};
const Choice DataBits[] = {{"7", 7}, {"8", 8}};
const Choice StopBits[] = {{"1", 1}, {"2", 2}};
const Choice Flows[] = {{"none", FLOW_NONE}, {"hard", FLOW_HARD}, {"soft", FLOW_SOFT},
                        {"rtscts", FLOW_HARD}, {"xonxoff", FLOW_SOFT}};
const Choice Emulations[] = {{"tty", 0}, {"ansi", 1}, {"quorix", 2}, {"vt100", 3}, {"vt-100", 3}};

// Matches without regard to case, so aliases such as n and none give the same value; text not in
// the table leaves value unchanged.
template <size_t N>
bool Pick(const Choice (&choices)[N], const char *text, int &value)
{
    for (const Choice &c : choices)
        if (strcasecmp(c.word, text) == 0) {
            value = c.value;
            return true;
        }
    return false;
}

// Compares the exact decimal text, so 9600 matches while 09600 or 9601 do not.
bool PickSpeed(const char *text, long &speed)
{
    for (long s : Speeds)
        if (std::to_string(s) == text) {
            speed = s;
            return true;
        }
    return false;
}

// One option: its letters, what it takes, and where the value goes. `apply` returns false
// for a value the option does not accept.
struct OptionRow {
    char shortName;             // 0 for none
    const char *longName;
    bool takesValue;
    const char *accepted;       // told with a bad value
    bool (*apply)(CommandLine &, const char *value);
};

// device and dir refuse an empty value; help and version return the result of assigning true, so
// they always accept.
const OptionRow Options[] = {
    {'D', "device", true, "a device path",
     [](CommandLine &c, const char *v) { c.device = v; return *v != '\0'; }},
    {'b', "baud", true, SpeedList, [](CommandLine &c, const char *v) { return PickSpeed(v, c.speed); }},
    {0, "parity", true, "none, even, odd", [](CommandLine &c, const char *v) { return Pick(Parities, v, c.parity); }},
    {0, "databits", true, "7, 8", [](CommandLine &c, const char *v) { return Pick(DataBits, v, c.dataBits); }},
    {0, "stopbits", true, "1, 2", [](CommandLine &c, const char *v) { return Pick(StopBits, v, c.stopBits); }},
    {0, "flow", true, "none, hard, soft", [](CommandLine &c, const char *v) { return Pick(Flows, v, c.flow); }},
    {'e', "emulation", true, "tty, ansi, vt100, quorix",
     [](CommandLine &c, const char *v) { return Pick(Emulations, v, c.emulation); }},
    {'d', "dir", true, "a directory", [](CommandLine &c, const char *v) { c.dir = v; return *v != '\0'; }},
    {'h', "help", false, "", [](CommandLine &c, const char *) { return c.help = true; }},
    {0, "version", false, "", [](CommandLine &c, const char *) { return c.version = true; }},
};

const OptionRow *FindShort(char letter)
{
    for (const OptionRow &row : Options)
        if (row.shortName != 0 && row.shortName == letter)
            return &row;
    return nullptr;
}

const OptionRow *FindLong(const std::string &name)
{
    for (const OptionRow &row : Options)
        if (name == row.longName)
            return &row;
    return nullptr;
}

// Gives the form used in messages, for example "-b, --baud" or "--parity".
std::string OptionName(const OptionRow &row)
{
    std::string name = "--" + std::string(row.longName);
    if (row.shortName)
        name = std::string("-") + row.shortName + ", " + name;
    return name;
}

// Takes the dash options out of the words; what is left keeps the program's older rules.
// Returns false when the parse must stop (a bad value was found).
bool TakeOptions(int argc, const char *const *argv, CommandLine &cl, std::vector<const char *> &words)
{
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        const OptionRow *row = nullptr;
        const char *value = nullptr;
        // --name=value splits at the first '='. A bare -- falls to the short branch, finds no row
        // and stays a word.
        if (std::strncmp(word, "--", 2) == 0 && word[2] != '\0') {
            std::string name = word + 2;
            const size_t equals = name.find('=');
            if (equals != std::string::npos) {
                value = word + 2 + equals + 1;
                name.resize(equals);
            }
            row = FindLong(name);
        } else if (word[0] == '-' && word[1] != '\0' && (row = FindShort(word[1]))) {
            if (word[2] != '\0')
                value = word + 2;   // -b9600, as picocom and minicom take it too
        }
        if (!row) {
            words.push_back(word);
            continue;
        }
        // A flag option given a value, such as --help=x or -hx, is an error.
        if (!row->takesValue) {
            if (value) {
                cl.badValue = OptionName(*row) + " takes no value";
                return false;
            }
            row->apply(cl, "");
            continue;
        }
        if (!value) {
            if (i + 1 >= argc) {
                cl.badValue = OptionName(*row) + " needs a value: " + row->accepted;
                return false;
            }
            // The next word is taken as the value even when it starts with a dash, so "-b -e"
            // fails as a bad speed.
            value = argv[++i];
        }
        if (!row->apply(cl, value)) {
            cl.badValue = OptionName(*row) + ": \"" + value + "\" is not accepted; it takes " +
                          row->accepted;
            return false;
        }
    }
    return true;
}
}

const char *const UsageText =
    "usage: vr2os2 [options] [NOFIFO | /Sscript]\n"
    "  NOFIFO                 run the serial port with its FIFO off\n"
    "  /Sscript               run the REXX script before the first key is read\n"
    "  -D, --device PATH      the serial device for this run (/dev/ttyUSB0, a pty, ...)\n"
    "  -b, --baud N           the speed in bit/s (300 ... 921600)\n"
    "      --parity P         none, even or odd\n"
    "      --databits N       7 or 8\n"
    "      --stopbits N       1 or 2\n"
    "      --flow F           none, hard (RTS/CTS) or soft (XON/XOFF)\n"
    "  -e, --emulation E      tty, ansi, vt100 or quorix\n"
    "  -d, --dir DIR          keep VR.CFG and the other files in DIR\n"
    "  -h, --help             show this text\n"
    "      --version          show the version\n"
    "Settings given here hold for this run; they reach VR.CFG only when the setup is saved.\n"
    "Files: VR.CFG, the phone book VRFON, VR.MAC, VR.XLT and VRUSE.LOG live in the directory\n"
    "  given with --dir (or $VR_DIR), else the current directory when it holds VR.CFG, else\n"
    "  $XDG_CONFIG_HOME/vantorel (~/.config/vantorel), made on first use; downloads then go\n"
    "  to $XDG_DOWNLOAD_DIR, else ~/Downloads/vantorel, unless the setup names a directory.\n"
    "Ports: COM1-COM8 are /dev/ttyS0-7 unless VR_COM1..VR_COM8 (or --device) name a device.\n"
    "Scroll-back: the newest 100000 lines unless VR_SCROLLBACK_LINES gives another number.\n";

CommandLine ParseCommandLine(int argc, const char *const *argv)
{
    CommandLine cl;
    std::vector<const char *> words;
    // words[0] stands for the program name, so the leftover words are counted from 1 as in argv.
    words.push_back(argc > 0 ? argv[0] : "vr2os2");
    // After a bad value the leftover words are not read, and the result carries only badValue and
    // what was set before it.
    if (!TakeOptions(argc, argv, cl, words))
        return cl;
    const int count = static_cast<int>(words.size());
    int next = 1;
    // NOFIFO counts only when it is the only word left.
    if (count == 2 && strcasecmp(words[1], "NOFIFO") == 0)
        cl.noFifo = true;
    if (count >= 2 && strncasecmp(words[1], "/S", 2) == 0) {
        // "/Sname" runs name; "/S name" only counts as naming a script (no online question),
        // the keyboard thread runs nothing for it.
        cl.scriptName = words[1] + 2;
        cl.scriptNamed = !cl.scriptName.empty() || count >= 3;
        // A name longer than ScriptNameMax is dropped rather than shortened, while scriptNamed
        // stays true.
        if (cl.scriptName.size() > ScriptNameMax)
            cl.scriptName.clear();
        // Example: /Sdial gives scriptName dial and starts the check at the next word; "/S dial"
        // gives an empty scriptName with scriptNamed true, and skips dial.
        next = words[1][2] == '\0' ? 3 : 2;  // the word after a bare "/S" is its name
    }
    // Only the first option-looking word is reported; other leftover words are ignored.
    for (int i = next; i < count; ++i) {
        if (LooksLikeOption(words[i])) {
            cl.unknownOption = words[i];
            break;
        }
    }
    return cl;
}
