/*
 * Loads and saves the global Config as VR.CFG, keeping the last error and the list of mended
 * fields in file-local state. Loading reads at most CFG_FILE_SIZE bytes and decodes them over the
 * record in memory; LoadConfig then resets out-of-range fields from fresh defaults. Saving encodes
 * a full or partial image and passes it to ReplaceFile. After MarkRunOnlySettings, the exit save
 * copies back the fields a run may override, from the snapshot taken at that call.
 */
#include "config/config_file.h"

#include <cerrno>
#include <cstring>

#include "config/config_defaults.h"
#include "config/config_ranges.h"
#include "config/file_names.h"

namespace {

std::string LastError;
std::vector<std::string> LastMended;

// The record before the run's own settings were laid over it; the fields those settings
// touch are the ones a run may change without the user saving.
bool RunOnly = false;
ConfigRecord BeforeRun;

// Port, line settings, flow control and emulation go back to their pre-run values; every other
// field is saved as Config holds it.
void KeepFileValues(ConfigRecord &cfg)
{
    cfg.Port = BeforeRun.Port;
    cfg.Speed = BeforeRun.Speed;
    cfg.Parity = BeforeRun.Parity;
    cfg.DataBits = BeforeRun.DataBits;
    cfg.StopBits = BeforeRun.StopBits;
    cfg.RtsCts = BeforeRun.RtsCts;
    cfg.XonXoff = BeforeRun.XonXoff;
    cfg.Emulation = BeforeRun.Emulation;
}

} // namespace

int LoadConfigFile(ConfigRecord &cfg, const std::string &path, std::string &error)
{
    const std::string name = ResolveNoCase(path);
    std::vector<uint8_t> image;
    int readErrno = 0;
    if (ReadRegularFile(name, CFG_FILE_SIZE, image, nullptr, &readErrno) != 0) {
        // A directory or other non-regular file gets its own message; any other open failure
        // reports errno's text.
        error = errno == EISDIR || errno == EINVAL ? "cannot read " + path + ": not a regular file"
                                                   : "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    // A read error after some bytes still loads what arrived; the load fails only when nothing was
    // read.
    if (readErrno != 0 && image.empty()) {
        error = "cannot read " + path + ": " + std::strerror(readErrno);
        return -1;
    }
    DecodeConfig(cfg, image.data(), image.size());
    return 0;
}

int SaveConfigFile(const ConfigRecord &cfg, const std::string &path, size_t size, std::string &error)
{
    // A larger request is cut to the full image.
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
    // Rebuilt on each load and static, so a record of over 9 KB stays off the stack.
    static ConfigRecord defaults;
    SetConfigDefaults(defaults);
    LastMended = MendConfigRanges(Config, defaults);
    return 0;
}

const std::vector<std::string> &ConfigMended()
{
    return LastMended;
}

void MarkRunOnlySettings()
{
    BeforeRun = Config;
    RunOnly = true;
}

int SaveConfigAtExit()
{
    if (!RunOnly)
        return SaveConfigFile(Config, ConfigFileName, CFG_FILE_SIZE, LastError);
    static ConfigRecord kept;
    kept = Config;
    KeepFileValues(kept);
    return SaveConfigFile(kept, ConfigFileName, CFG_FILE_SIZE, LastError);
}

int SaveConfig()
{
    // Saving the setup ends run-only mode, so later exit saves write Config as it stands.
    RunOnly = false;
    return SaveConfigFile(Config, ConfigFileName, CFG_FILE_SIZE, LastError);
}

int SaveFirstRunConfig()
{
    // 2774 bytes: blocks 1-6 without the protocol table.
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
