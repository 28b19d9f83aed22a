// Helpers of the phone-book screen tests: a temporary directory for the book, golden screens.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "dialer_fixture.h"
#include "platform/term/cp437.h"

// Named apart from the TempDir of book_fixture.h: two classes of one name in one program clash.
struct ScreenTempDir {
    std::filesystem::path path;
    ScreenTempDir()
    {
        path = std::filesystem::temp_directory_path() /
               ("vr_phone_" + std::to_string(getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(path);
    }
    ~ScreenTempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const char *name) const { return (path / name).string(); }
    static int &counter()
    {
        static int n = 0;
        return n;
    }
};

// Rows of the screen as UTF-8 text, then the same rows as attribute letters with a legend.
inline std::string ScreenDump(MemoryConsole &console, int firstRow, int lastRow)
{
    std::ostringstream text, attrs;
    std::map<int, char> letters;
    for (int row = firstRow; row <= lastRow; ++row) {
        std::string raw = console.RowText(row);
        text << Cp437ToUtf8(raw.c_str()) << "|\n";
        for (int col = 0; col < 80; ++col) {
            int a = console.AttrAt(row, col);
            if (!letters.count(a))
                letters[a] = static_cast<char>('A' + letters.size());
            attrs << letters[a];
        }
        attrs << "\n";
    }
    std::ostringstream legend;
    for (auto &[attr, letter] : letters) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%c=%02X ", letter, attr);
        legend << hex;
    }
    return text.str() + "\n" + attrs.str() + legend.str() + "\n";
}

// Compares with tests/dialer/<name>; VR_UPDATE_GOLDEN=1 writes the file instead.
inline void ExpectGolden(const std::string &dump, const char *name)
{
    std::string path = std::string(VR_TEST_SOURCE_DIR) + "/dialer/" + name;
    if (std::getenv("VR_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << dump;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden file " << path;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(dump, want.str()) << "golden " << name;
}
