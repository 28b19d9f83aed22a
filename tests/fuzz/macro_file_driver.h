// Feeds one fuzz input to the macro-file loader as the bytes of VR.MAC. Shared by the libFuzzer
// target and the corpus replay test in test_keys.
//
// What must hold: a load leaves the user's file as it was and fills the table with terminated
// names and texts; the save at exit either leaves the file alone (the table stood in for it) or
// writes the table so that it loads back the same, help file and all, without a complaint.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_defaults.h"
#include "config/config_record.h"
#include "keys/macro_file.h"
#include "keys/macro_table.h"
#include "scratch_dir.h"

namespace macro_file_fuzz {

inline std::vector<uint8_t> Table()
{
    std::vector<uint8_t> bytes(static_cast<size_t>(MacroCount) * MR_SIZE);
    for (int i = 0; i < MacroCount; i++)
        EncodeMacroRecord(MacroTable[i], bytes.data() + i * MR_SIZE);
    return bytes;
}

inline bool Terminated()
{
    for (int i = 0; i < MacroCount; i++) {
        const MacroRecord &m = MacroTable[i];
        if (!std::memchr(m.name, 0, sizeof m.name) || !std::memchr(m.text, 0, sizeof m.text))
            return false;
    }
    return true;
}

inline bool Feed(const uint8_t *data, size_t size)
{
    fuzz_files::InScratch scratch;
    const std::vector<uint8_t> file(data, data + size);
    fuzz_files::Put("VR.MAC", data, size);
    SetConfigDefaults(Config);
    SetSlot(Config.MacroFile, "VR.MAC");
    ResetKeysState();
    MacroLoad load = LoadMacros();
    if (load != MACROS_LOADED && load != MACROS_DEFAULTS)
        return false;
    if (fuzz_files::Get("VR.MAC") != file || MacroCount < 0 || MacroCount > MacroTableSize ||
        !Terminated())
        return false;
    const std::vector<uint8_t> loaded = Table();
    if (SaveMacrosAtExit() != 0)
        return false;
    const std::vector<uint8_t> saved = fuzz_files::Get("VR.MAC");
    if (load != MACROS_LOADED)
        return saved == file;
    if (saved != loaded)
        return false;
    ResetKeysState();
    return LoadMacros() == MACROS_LOADED && Table() == loaded;
}

}  // namespace macro_file_fuzz
