// "VR.CFG" in the current directory: test, load and save of the global Config.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "config/config_codec.h"
#include "config/config_record.h"

inline constexpr const char *ConfigFileName = "VR.CFG";

// True when the current directory holds "VR.CFG" in any spelling of case.
bool ConfigExists();

// Reads the file into Config. A short file leaves the missing part as it is in memory (a
// file of blocks 1-6 keeps the protocol table); a longer one has its tail ignored.
// 0, or -1 with ConfigError() set when the file cannot be read (Config then unchanged).
// A numeric field outside the range the setup menus allow takes its default; ConfigMended()
// names those fields until the next load.
[[nodiscard]] int LoadConfig();
const std::vector<std::string> &ConfigMended();

// Writes all of Config (9354 bytes) through a temporary file renamed over "VR.CFG", so a
// failed save keeps the old file. 0, or -1 with ConfigError() set; Config is kept either way.
[[nodiscard]] int SaveConfig();

// Settings given for one run (command-line options): from this call on, SaveConfigAtExit
// writes the values the fields hold now in their place, until SaveConfig saves the setup.
void MarkRunOnlySettings();
// What the program's end saves: Config, with the run-only settings as they were before them.
[[nodiscard]] int SaveConfigAtExit();

// Writes blocks 1-6 only (2774 bytes), as the first-run dialog does; the protocol table
// reaches the file at the next SaveConfig.
[[nodiscard]] int SaveFirstRunConfig();

// Stands in for the first-run dialog: fills Config with the defaults and writes the file of
// blocks 1-6. The defaults stay in memory when the file cannot be written (result -1).
[[nodiscard]] int CreateDefaultConfig();

// Plain text of the last failure, for a message line ("cannot write VR.CFG: ...").
const std::string &ConfigError();

// The same operations on a given record and file path, for tests and tools.
[[nodiscard]] int LoadConfigFile(ConfigRecord &cfg, const std::string &path, std::string &error);
[[nodiscard]] int SaveConfigFile(const ConfigRecord &cfg, const std::string &path, size_t size,
                                 std::string &error);
