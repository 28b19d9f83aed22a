// Shared set-up for the phone-book tests: a scratch directory, a fresh table, default
// configuration and a scripted stand-in for the prompts.
#pragma once
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../config/temp_dir.h"
#include "config/byte_codec.h"
#include "config/config_record.h"
#include "dialer/phone_book.h"
#include "session/wiring.h"

struct ScriptedUi {
    static inline std::deque<std::string> answers;   // "\x1b" answers ESC
    static inline std::vector<std::string> titles;
    static inline std::vector<std::string> statuses;
    static inline std::vector<std::string> notices;

    static void Status(const char *text) { statuses.emplace_back(text); }
    static int AskLine(const char *title, char *text, size_t size, int row)
    {
        titles.emplace_back(std::string(title) + "|" + text + "|" + std::to_string(row));
        if (answers.empty() || answers.front() == "\x1b") {
            if (!answers.empty())
                answers.pop_front();
            return -1;
        }
        SetSlot(text, size, answers.front().c_str());
        answers.pop_front();
        return 0;
    }
    static void Notice(const char *title, const char *const *lines, size_t count)
    {
        std::string all = title;
        for (size_t i = 0; i < count; i++)
            all += "\n" + std::string(lines[i]);
        notices.push_back(all);
    }
    static void Reset()
    {
        answers.clear();
        titles.clear();
        statuses.clear();
        notices.clear();
        PhoneUi = {Status, AskLine, Notice};
    }
};

class BookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        delete Phone;
        Phone = nullptr;
        ResetProgramState();
        ScriptedUi::Reset();
    }
    void TearDown() override
    {
        delete Phone;
        Phone = nullptr;
    }
    InTempDir dir_;
};

// Byte-by-byte fixture writing.
inline void PutBytes(std::vector<uint8_t> &img, size_t off, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        img.at(off++) = b;
}

// Characters without a terminator.
inline void PutChars(std::vector<uint8_t> &img, size_t off, const char *s)
{
    for (; *s; s++)
        img.at(off++) = static_cast<uint8_t>(*s);
}

// Characters and a NUL.
inline void PutCStr(std::vector<uint8_t> &img, size_t off, const char *s)
{
    PutChars(img, off, s);
    img.at(off + std::strlen(s)) = 0;
}

// Characters, then zeros to the end of an n-byte slot (what SetSlot leaves in memory).
inline void PutZeroFilled(std::vector<uint8_t> &img, size_t off, const char *s, size_t n)
{
    for (size_t i = 0; i < n; i++)
        img.at(off + i) = 0;
    PutChars(img, off, s);
}

// A length byte and the characters.
inline void PutCounted(std::vector<uint8_t> &img, size_t off, const char *s)
{
    img.at(off) = static_cast<uint8_t>(std::strlen(s));
    PutChars(img, off + 1, s);
}

inline void PutLe16(std::vector<uint8_t> &img, size_t off, unsigned v)
{
    PutBytes(img, off, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
}

inline void PutLe32(std::vector<uint8_t> &img, size_t off, uint32_t v)
{
    PutBytes(img, off, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
}

// Bytes that no field should ever touch.
inline std::vector<uint8_t> Noise(size_t size, uint32_t seed = 7)
{
    std::vector<uint8_t> v(size);
    for (uint8_t &b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

// Differences between two images, as "offset: a -> b" lines, for readable failures.
inline std::string Diff(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    std::string out;
    if (a.size() != b.size())
        out += "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + "\n";
    int shown = 0;
    for (size_t i = 0; i < a.size() && i < b.size() && shown < 20; i++)
        if (a[i] != b[i]) {
            out += std::to_string(i) + ": " + std::to_string(a[i]) + " -> " + std::to_string(b[i]) + "\n";
            shown++;
        }
    return out;
}
