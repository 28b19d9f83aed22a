// Feeds one fuzz input to the VR.CFG loader as the file's bytes. Shared by the libFuzzer target
// and the corpus replay test in test_config.
//
// What must hold for any file: the load reads it (a regular file always loads), leaves it as it
// was, every numeric field ends up inside the range the setup menus allow, and a save of what
// was loaded loads back to the same record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_codec.h"
#include "config/config_defaults.h"
#include "config/config_file.h"
#include "config/config_ranges.h"
#include "config/config_record.h"
#include "scratch_dir.h"

namespace config_fuzz {

inline std::vector<uint8_t> Image(const ConfigRecord &cfg)
{
    std::vector<uint8_t> image(CFG_FILE_SIZE);
    EncodeConfig(cfg, image.data());
    return image;
}

inline bool Feed(const uint8_t *data, size_t size)
{
    fuzz_files::InScratch scratch;
    fuzz_files::Put(ConfigFileName, data, size);
    static ConfigRecord defaults;
    SetConfigDefaults(defaults);
    Config = defaults;
    if (LoadConfig() != 0)
        return false;
    if (fuzz_files::Get(ConfigFileName) != std::vector<uint8_t>(data, data + size))
        return false;
    ConfigRecord loaded = Config;
    if (!MendConfigRanges(loaded, defaults).empty())
        return false;
    const std::vector<uint8_t> before = Image(Config);
    if (SaveConfig() != 0)
        return false;
    Config = defaults;
    if (LoadConfig() != 0 || !ConfigMended().empty())
        return false;
    return Image(Config) == before;
}

}  // namespace config_fuzz
