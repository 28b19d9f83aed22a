/*
 * Parses vrmodem's command line with one table: each OptionRow gives an option's name, whether it
 * takes text, a number in a range or nothing, and a function that stores the value in
 * ModemOptions. ParseModemOptions walks argv, matches each word against the table, fetches and
 * checks its value and applies it, so a later option overrides an earlier one. Conflicts and the
 * guest password's sources are settled only after every word is seen, so their order on the
 * command line does not matter. The first error ends parsing and is returned as a message; ""
 * means success.
 */
#include "vrmodem/modem_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

enum class Value { None, Text, Number };

struct OptionRow {
    const char *name;
    Value value;
    long min, max;        // for a number
    void (*apply)(ModemOptions &, const char *text, long number);
};

// The --guest-password-file row stores nothing: the file is read only after all options, once the
// conflict with --guest-password has been checked.
const OptionRow Rows[] = {
    {"--pipe", Value::Text, 0, 0, [](ModemOptions &o, const char *t, long) { o.pipe = t; }},
    {"--pty", Value::Text, 0, 0, [](ModemOptions &o, const char *t, long) { o.pty = t; }},
    {"--directory", Value::Text, 0, 0, [](ModemOptions &o, const char *t, long) { o.directory = t; }},
    {"--known-hosts", Value::Text, 0, 0, [](ModemOptions &o, const char *t, long) { o.knownHosts = t; }},
    {"--board-dir", Value::Text, 0, 0, [](ModemOptions &o, const char *t, long) { o.boardDir = t; }},
    {"--guest-password", Value::Text, 0, 0, [](ModemOptions &o, const char *t, long) { o.guestPassword = t; }},
    {"--guest-password-file", Value::Text, 0, 0, [](ModemOptions &, const char *, long) {}},
    {"--caller", Value::Text, 0, 0, [](ModemOptions &o, const char *t, long) { o.caller = t; }},
    {"--speed", Value::Number, 300, 4000000, [](ModemOptions &o, const char *, long n) { o.speed = n; }},
    {"--rows", Value::Number, 2, 255, [](ModemOptions &o, const char *, long n) { o.rows = static_cast<int>(n); }},
    {"--exit-with-parent", Value::None, 0, 0, [](ModemOptions &o, const char *, long) { o.exitWithParent = true; }},
    {"--verbose", Value::None, 0, 0, [](ModemOptions &o, const char *, long) { o.verbose = true; }},
    {"--board", Value::None, 0, 0, [](ModemOptions &o, const char *, long) { o.board = true; }},
    {"--help", Value::None, 0, 0, [](ModemOptions &o, const char *, long) { o.help = true; }},
    {"--version", Value::None, 0, 0, [](ModemOptions &o, const char *, long) { o.version = true; }},
};

bool ParseNumber(const char *text, long min, long max, long &number)
{
    // The first character must be a digit because strtol alone would accept leading spaces and a
    // sign: "-5", " 5" and "+5" are refused.
    if (!*text || !std::strchr("0123456789", *text))
        return false;
    char *end = nullptr;
    errno = 0;
    number = std::strtol(text, &end, 10);
    // errno catches a value beyond long's range, and *end must be the terminator, so "30x" is
    // refused.
    return errno == 0 && *end == '\0' && number >= min && number <= max;
}

// The first line of the file, without its line end.
std::string ReadPasswordFile(const std::string &path, std::string &password)
{
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::getline(in, password))
        return "cannot read the guest password from " + path;
    // The CR is stripped so a file saved with CR LF line ends gives the same password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return password.empty() ? path + " holds no guest password" : "";
}

}

std::string ParseModemOptions(int argc, const char *const argv[], ModemOptions &options)
{
    bool pipeGiven = false;
    bool passwordGiven = false;
    std::string passwordFile;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        std::string inlineValue;
        bool hasInline = false;
        size_t equals = word.find('=');
        // Only words starting with "--" are split at '=', so "--rows=30" gives option "--rows"
        // with value "30", and an unknown "--foo=1" is reported as "--foo".
        if (word.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = word.substr(equals + 1);
            word.resize(equals);
            hasInline = true;
        }
        if (word == "-h")
            word = "--help";
        const OptionRow *row = nullptr;
        for (const OptionRow &r : Rows)
            if (word == r.name)
                row = &r;
        // Any word that is not in the table is an error, including a stray argument without a
        // leading '-'.
        if (!row)
            return word.rfind("-", 0) == 0 ? "unknown option '" + word + "'"
                                            : "unexpected argument '" + word + "'";
        std::string text;
        if (row->value == Value::None) {
            if (hasInline)
                return std::string(row->name) + " takes no value";
        } else if (hasInline) {
            text = inlineValue;
        } else if (i + 1 < argc) {
            // The next word is taken as the value whatever it looks like, so "--pipe --verbose"
            // names a pipe "--verbose".
            text = argv[++i];
        } else {
            return std::string(row->name) + " needs a value";
        }
        // An empty text value, as in "--pipe=", is refused as missing.
        if (row->value == Value::Text && text.empty())
            return std::string(row->name) + " needs a value";
        long number = 0;
        // For example, "--rows 300" fails with "--rows needs a number from 2 to 255, not '300'".
        if (row->value == Value::Number && !ParseNumber(text.c_str(), row->min, row->max, number))
            return std::string(row->name) + " needs a number from " + std::to_string(row->min) +
                   " to " + std::to_string(row->max) + ", not '" + text + "'";
        // --pipe is remembered by whether it was given, while --pty is tested by its value below.
        pipeGiven = pipeGiven || word == "--pipe";
        passwordGiven = passwordGiven || word == "--guest-password";
        if (word == "--guest-password-file")
            passwordFile = text;
        row->apply(options, text.c_str(), number);
    }
    if (pipeGiven && !options.pty.empty())
        return "--pipe and --pty cannot be used together";
    if (passwordGiven && !passwordFile.empty())
        return "--guest-password and --guest-password-file cannot be used together";
    // The file's password wins and the environment is then not read at all; a read failure becomes
    // the returned message.
    if (!passwordFile.empty())
        return ReadPasswordFile(passwordFile, options.guestPassword);
    // The environment fills in only when no --guest-password was given and its value is not empty.
    const char *fromEnvironment = std::getenv(GuestPasswordVariable);
    if (!passwordGiven && fromEnvironment && *fromEnvironment)
        options.guestPassword = fromEnvironment;
    return "";
}

const char *ModemUsage()
{
    // Each doubled backslash in the literal prints as a single backslash.
    return "Usage: vrmodem [OPTION]...\n"
           "A Hayes-compatible modem on the network: terminal programs dial telnet boards,\n"
           "raw TCP hosts and the built-in demo board through it with AT commands.\n"
           "\n"
           "  --pipe NAME        serve the named pipe NAME (default \\PIPE\\VRMODEM, which is\n"
           "                     $XDG_RUNTIME_DIR/vantorel/VRMODEM); vr2os2 reaches it as port 9\n"
           "  --pty LINK         serve a pty instead of the pipe; LINK becomes a symbolic link\n"
           "                     to its slave, for a COM port (VR_COMn=LINK) or minicom. A pty\n"
           "                     has no modem lines: the far program sees no carrier (DCD)\n"
           "  --directory FILE   the number directory (default ./VRMODEM.DIR); lines of\n"
           "                     \"number  address  telnet|raw|board|ssh|rlogin\", '#' starts a\n"
           "                     comment. The address is host[:port] (telnet port 23), or\n"
           "                     [user@]host[:port] for ssh (port 22) and rlogin (port 513).\n"
           "                     Without the file only the demo board, 555-0100, answers\n"
           "  --known-hosts FILE SSH host keys vrmodem trusts besides ~/.ssh/known_hosts; a key\n"
           "                     the user trusts during a call is stored here (default: in\n"
           "                     ~/.ssh/known_hosts)\n"
           "  --board-dir DIR    the demo board's own directory (default ./board)\n"
           "  --guest-password WORD\n"
           "                     the password of the demo board's guest account, shown on\n"
           "                     its welcome screen (default demo). Other users of this\n"
           "                     computer can read a command line (ps): prefer the two below\n"
           "  --guest-password-file FILE\n"
           "                     the guest password from the first line of FILE\n"
           "                     (VRMODEM_GUEST_PASSWORD in the environment does the same)\n"
           "  --speed BPS        the speed reported in CONNECT (default 38400)\n"
           "  --rows N           the window size given to telnet hosts, 80 x N (default 24)\n"
           "  --exit-with-parent end when the program that started vrmodem ends\n"
           "  --verbose          tell on standard error what the modem does\n"
           "  -h, --help         show this text\n"
           "  --version          show the version\n"
           "\n"
           "A number not in the directory that has a letter, '.' or ':' is dialed as\n"
           "host[:port] with telnet (port 23), e.g. ATDT bbs.example.org or ATDT 10.0.0.5:2323.\n"
           "ATDT ssh:[user@]host[:port] and ATDT rlogin:[user@]host[:port] dial by SSH and\n"
           "RLogin; the user is the local one when none is named.\n"
           "\n"
           "SSH host keys are checked as OpenSSH checks them: a known key connects, a changed\n"
           "key refuses the call (\"HOST KEY FOR host HAS CHANGED\"), and an unknown key's\n"
           "SHA256 fingerprint is shown with \"Trust this host key (yes/no)?\"; the answer is\n"
           "typed in the terminal. The login tries none, the ssh-agent and ~/.ssh/id_* keys,\n"
           "then keyboard-interactive and password: their prompts appear in the terminal and\n"
           "passwords are not echoed, logged or stored.\n";
}
