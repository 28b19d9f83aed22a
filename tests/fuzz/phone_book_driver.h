// Feeds one fuzz input to the phone-book loader as a dialing directory of one of the formats
// the program reads (told apart by their sizes). Shared by the libFuzzer target and the corpus
// replay test in test_dialer.
//
// Input layout: byte 0 picks the format (its size): native, OLD VR, PC+ TD, Qmodem, Boyan,
// Procomm, Qmodem 5.0, Procomm Plus, Telix (64 bytes and 86 a record, as many records as the
// input fills), or, for 9, the input's own size. Byte 1 is the length of a QMODEM.PRE taken from
// the input's end (0: none). The rest is the file, cut or padded with zeros to the size.
//
// What must hold: the load gives the format of the size, the user's file is left as it was, a
// Telix directory is converted into a new file beside it, every text of the table is
// terminated inside its field, and a save of the loaded book loads
// back to the same entries and dialing codes.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_defaults.h"
#include "config/config_record.h"
#include "config/byte_codec.h"
#include "dialer/phone_book.h"
#include "dialer/phone_entry.h"
#include "scratch_dir.h"

namespace phone_book_fuzz {

struct Shape {
    int format;
    size_t size;
};

inline Shape ShapeOf(uint8_t pick, size_t bodySize)
{
    static const Shape fixed[] = {{FormatNative, 43920}, {FormatOldVr, 20920},
                                  {FormatPcPlusTd, 15050}, {FormatQmodem, 23600},
                                  {FormatBoyan, 14000}, {FormatProcomm, 6150},
                                  {FormatQmodem50, 23800}, {FormatProcommPlus, 23050}};
    switch (pick % 10) {
    case 8: {
        size_t records = std::clamp<size_t>(bodySize > 64 ? (bodySize - 64 + 85) / 86 : 1, 1, 200);
        return {FormatTelix, 64 + 86 * records};
    }
    case 9: return {PhoneFormatOfSize(static_cast<long long>(bodySize)), bodySize};
    default: return fixed[pick % 10];
    }
}

// The entries and codes as the native file holds them, with the changed-entry flags left out
// (a save clears them).
inline std::vector<uint8_t> Table(const PhoneBook &book)
{
    std::vector<uint8_t> image(NATIVE_SIZE);
    EncodeNativeBook(book, image.data());
    for (int i = 0; i < PhoneEntryCount; i++)
        image[NATIVE_ENTRIES + i * PE_SIZE + PE_MODIFIED] = 0;
    return image;
}

inline bool Terminated(const PhoneBook &b)
{
    for (const PhoneEntry &e : b.Entries) {
        if (!std::memchr(e.Name, 0, sizeof e.Name) || !std::memchr(e.Number, 0, sizeof e.Number) ||
            !std::memchr(e.Password, 0, sizeof e.Password) ||
            !std::memchr(e.ScriptFile, 0, sizeof e.ScriptFile) ||
            !std::memchr(e.LastCall, 0, sizeof e.LastCall) ||
            !std::memchr(e.InfoFile, 0, sizeof e.InfoFile))
            return false;
    }
    for (const auto &code : b.DialingCodes) {
        if (!std::memchr(code, 0, sizeof code))
            return false;
    }
    return true;
}

// The Telix conversion asks for a new name once; every other question is answered with ESC.
inline int AnswerOnce(const char *, char *text, size_t size, int)
{
    static const char name[] = "CONVERTD";
    if (std::strcmp(text, name) == 0 || size <= sizeof name)
        return -1;
    std::memcpy(text, name, sizeof name);
    return 0;
}

inline bool Feed(const uint8_t *data, size_t size)
{
    if (size < 2)
        return true;
    fuzz_files::InScratch scratch;
    size_t preSize = std::min<size_t>(data[1], size - 2);
    const uint8_t *body = data + 2;
    size_t bodySize = size - 2 - preSize;
    const Shape shape = ShapeOf(data[0], bodySize);
    std::vector<uint8_t> file(shape.size, 0);
    std::copy_n(body, std::min(bodySize, shape.size), file.begin());
    fuzz_files::Put("VRFON", file.data(), file.size());
    if (preSize > 0)
        fuzz_files::Put("QMODEM.PRE", body + bodySize, preSize);

    SetConfigDefaults(Config);
    SetSlot(Config.PhoneFile, "VRFON");
    ReleasePhoneBook();
    const PhoneBookUi ui = PhoneUi;
    PhoneUi.AskLine = AnswerOnce;
    int format = LoadPhoneBook("VRFON");
    PhoneUi = ui;
    bool ok = fuzz_files::Get("VRFON") == file;
    if (shape.format == FormatTelix) {
        ok = ok && format == FormatNative &&
             fuzz_files::Get("CONVERTD").size() == NATIVE_SIZE;
    } else {
        ok = ok && format == shape.format;
    }
    ok = ok && Terminated(*Phone);
    if (ok && format != FormatUnknown) {
        const std::string name = shape.format == FormatTelix ? "CONVERTD" : "VRFON";
        const std::vector<uint8_t> loaded = Table(*Phone);
        const size_t fileSize = fuzz_files::Get(name).size();
        ok = SavePhoneBook(name.c_str()) == 0 && fuzz_files::Get(name).size() == fileSize;
        ReleasePhoneBook();
        ok = ok && LoadPhoneBook(name.c_str()) == format && Table(*Phone) == loaded;
    }
    ReleasePhoneBook();
    return ok;
}

}  // namespace phone_book_fuzz
