// Build tool: prepares the directory the demo runs in, so that vr2os2 starts there without the
// first-run questions, reaches vrmodem through its pipe and finds the demo board in its phone
// book. Only what is missing is made; a file the user already has is never touched.
//   make_demo_dir DIR        fills DIR (made when missing)
//   make_demo_dir --pipe NAME prints the socket path of pipe NAME; status 3 when a server
//                             already answers there (another demo is running)
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_codec.h"
#include "config/config_defaults.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "config/file_names.h"
#include "dialer/phone_book.h"
#include "platform/fs/paths.h"
#include "platform/net/socket.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *DemoPipe = "\\PIPE\\VRMODEM";
constexpr const char *DownloadFolder = "downloads";
constexpr const char *DirectoryFile = "VRMODEM.DIR";

// The demo board first, then public telnet boards. Letters A-J in a phone-book number are
// dialing codes, so a host name cannot stand there: each board has a number that
// VRMODEM.DIR turns into its address.
struct DemoEntry {
    const char *name;
    const char *number;
    const char *address;
    const char *kind;
    const char *password;    // becomes the session password of a call, for a login script
};
constexpr DemoEntry Entries[] = {
    {"Vantorel Demo Board", "555-0100", "demo", "board", "demo"},
    {"vert.synchro.net", "555-0101", "vert.synchro.net:23", "telnet", ""},
    {"bbs.fozztexx.com", "555-0102", "bbs.fozztexx.com:23", "telnet", ""},
    {"20forbeers.com:1337", "555-0103", "20forbeers.com:1337", "telnet", ""},
};

void DemoConfig(ConfigRecord &cfg)
{
    SetConfigDefaults(cfg, CoolCyan);
    cfg.Port = 9;
    SetSlot(cfg.PipeName, DemoPipe);
    cfg.Speed = 38400;
    cfg.LockedPort = 1;          // the modem answers at one speed whatever the entry says
    cfg.Emulation = 1;           // ANSI
    cfg.DialerOnStartup = 1;     // a newcomer starts at the phone book
    SetSlot(cfg.DownloadDir, DownloadFolder);
}

// Writes a new file; an existing one (in any spelling of case) is left alone.
bool MakeFile(const std::string &path, const void *data, size_t size)
{
    if (ExistsNoCase(path))
        return true;
    std::string error;
    if (CreateNewFile(path, data, size, error) != 0) {
        if (errno == EEXIST)
            return true;
        std::fprintf(stderr, "make_demo_dir: %s\n", error.c_str());
        return false;
    }
    std::printf("make_demo_dir: made %s\n", path.c_str());
    return true;
}

bool MakeConfig(const std::string &dir)
{
    ConfigRecord cfg;
    DemoConfig(cfg);
    std::vector<uint8_t> image(CFG_FILE_SIZE);
    EncodeConfig(cfg, image.data());
    return MakeFile(dir + "/" + ConfigFileName, image.data(), image.size());
}

bool MakePhoneBook(const std::string &dir)
{
    // New entries take their line settings from the live configuration.
    DemoConfig(Config);
    auto book = std::make_unique<PhoneBook>();
    ClearPhoneBook(*book);
    for (size_t i = 0; i < std::size(Entries); ++i) {
        PhoneEntry &e = book->Entries[i];
        SetSlot(e.Name, Entries[i].name);
        SetSlot(e.Number, Entries[i].number);
        SetSlot(e.Password, Entries[i].password);
        e.EntryEmulation = 'A';
        e.EntryProtocol = 'Z';
    }
    std::vector<uint8_t> image(NATIVE_SIZE);
    EncodeNativeBook(*book, image.data());
    std::string file(Config.PhoneFile, strnlen(Config.PhoneFile, sizeof Config.PhoneFile));
    return MakeFile(dir + "/" + file, image.data(), image.size());
}

bool MakeNumberDirectory(const std::string &dir)
{
    std::string text =
        "# The numbers vrmodem dials: one entry a line, '#' starts a comment.\n"
        "#   number   what the dialer sends after ATDT; spaces, '-', '(' and ')' do not count\n"
        "#   address  host:port (port 23 when left out), or \"demo\" for the built-in board\n"
        "#   kind     telnet (a telnet server), raw (plain TCP) or board (the demo board)\n"
        "# A dialed string that is not listed here and looks like host[:port] is dialed\n"
        "# directly with telnet, so in terminal mode \"ATDT bbs.example.org\" works too.\n"
        "#\n"
        "# number    address                 kind\n";
    for (const DemoEntry &e : Entries) {
        char line[96];
        std::snprintf(line, sizeof line, "%-11s %-23s %s\n", e.number, e.address, e.kind);
        text += line;
    }
    return MakeFile(dir + "/" + DirectoryFile, text.data(), text.size());
}

int MakeDemoDir(const std::string &dir)
{
    std::error_code ec;
    fs::create_directories(dir + "/" + DownloadFolder, ec);
    if (ec) {
        std::fprintf(stderr, "make_demo_dir: cannot make %s/%s: %s\n", dir.c_str(), DownloadFolder,
                     ec.message().c_str());
        return 1;
    }
    bool ok = MakeConfig(dir);
    ok = MakePhoneBook(dir) && ok;
    ok = MakeNumberDirectory(dir) && ok;
    return ok ? 0 : 1;
}

int ShowPipe(const char *name)
{
    const std::string path = PipePath(name);
    if (path.empty()) {
        std::fprintf(stderr, "make_demo_dir: %s is not a pipe name\n", name);
        return 2;
    }
    std::printf("%s\n", path.c_str());
    const int fd = UnixConnect(path.c_str());
    if (fd < 0)
        return 0;
    close(fd);
    return 3;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--pipe") == 0)
        return ShowPipe(argv[2]);
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make_demo_dir DIR\n       make_demo_dir --pipe NAME\n");
        return 2;
    }
    return MakeDemoDir(argv[1]);
}
