#include "config/config_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/config_defaults.h"
#include "config/config_ranges.h"
#include "config/file_names.h"

namespace {

std::string LastError;
std::vector<std::string> LastMended;

} // namespace

int LoadConfigFile(ConfigRecord &cfg, const std::string &path, std::string &error)
{
    const std::string name = ResolveNoCase(path);
    // Non-blocking so that a FIFO of that name cannot hang start-up.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "cannot read " + path + ": not a regular file";
        return -1;
    }
    uint8_t image[CFG_FILE_SIZE];
    size_t got = 0;
    int readErrno = 0;
    while (got < sizeof image) {
        const ssize_t n = ::read(fd, image + got, sizeof image - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readErrno = errno;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (readErrno != 0 && got == 0) {
        error = "cannot read " + path + ": " + std::strerror(readErrno);
        return -1;
    }
    DecodeConfig(cfg, image, got);
    return 0;
}

int SaveConfigFile(const ConfigRecord &cfg, const std::string &path, size_t size, std::string &error)
{
    if (size > CFG_FILE_SIZE)
        size = CFG_FILE_SIZE;
    uint8_t image[CFG_FILE_SIZE];
    EncodeConfig(cfg, image, size);
    return ReplaceFile(ResolveNoCase(path), image, size, error);
}

bool ConfigExists()
{
    return ExistsNoCase(ConfigFileName);
}

int LoadConfig()
{
    LastMended.clear();
    if (LoadConfigFile(Config, ConfigFileName, LastError) != 0)
        return -1;
    static ConfigRecord defaults;
    SetConfigDefaults(defaults);
    LastMended = MendConfigRanges(Config, defaults);
    return 0;
}

const std::vector<std::string> &ConfigMended()
{
    return LastMended;
}

int SaveConfig()
{
    return SaveConfigFile(Config, ConfigFileName, CFG_FILE_SIZE, LastError);
}

int SaveFirstRunConfig()
{
    return SaveConfigFile(Config, ConfigFileName, CFG_PROTOCOL_TABLE, LastError);
}

int CreateDefaultConfig()
{
    SetConfigDefaults(Config, CoolCyan);
    return SaveFirstRunConfig();
}

const std::string &ConfigError()
{
    return LastError;
}
