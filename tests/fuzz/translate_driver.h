// Feeds one fuzz input to the translate-table loader as the bytes of VR.XLT. Shared by the
// libFuzzer target and the corpus replay test in test_keys.
//
// What must hold: loading both tables leaves the user's file as it was; a file that cannot be
// used leaves both tables the identity; saving both tables of a usable file gives back the same
// bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_defaults.h"
#include "config/config_record.h"
#include "keys/macro_table.h"
#include "keys/translate_tables.h"
#include "scratch_dir.h"

namespace translate_fuzz {

inline bool Identity(const TranslateTable &t, bool output)
{
    for (int i = 0; i < TranslateTableSize; i++) {
        int want = output && i == 8 ? (Config.BackspaceIsDel ? 127 : 8) : i;
        if (t[i] != want)
            return false;
    }
    return true;
}

inline bool Feed(const uint8_t *data, size_t size)
{
    fuzz_files::InScratch scratch;
    const std::vector<uint8_t> file(data, data + size);
    fuzz_files::Put("VR.XLT", data, size);
    SetConfigDefaults(Config);
    SetSlot(Config.XlateFile, "VR.XLT");
    ResetKeysState();
    LoadTranslateTable(TRANSLATE_INPUT);
    LoadTranslateTable(TRANSLATE_OUTPUT);
    if (fuzz_files::Get("VR.XLT") != file)
        return false;
    for (int c = 0; c < 256; c++) {
        if (TranslateInput(c) < 0 || TranslateInput(c) > 255)
            return false;
    }
    if (size != XLT_SIZE)
        return Identity(InputTranslateTable, false) && Identity(OutputTranslateTable, true);
    return SaveTranslateTable(TRANSLATE_INPUT) == 0 && SaveTranslateTable(TRANSLATE_OUTPUT) == 0 &&
           fuzz_files::Get("VR.XLT") == file;
}

}  // namespace translate_fuzz
