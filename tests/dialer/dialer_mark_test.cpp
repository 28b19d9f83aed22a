/*
 * These tests check the phone book's mark list and sort. ParseMarkList splits comma-separated text
 * into number ranges and upper-cased text items, dropping anything out of range or malformed.
 * ApplyMarkList sets Phone->Marks to 1, or to 2 for an entry whose script file doesn't exist.
 * SortEntries orders the entries and flags each one modified.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dialer/mark_list.h"
#include "dialer/sort_entries.h"
#include "dialer_fixture.h"

namespace {

// Numbers are 1-based, each followed by a space, with "L" for a mark of 2.
std::string Marked()
{
    std::string s;
    for (int i = 0; i < PhoneEntryCount; ++i)
        if (Phone->Marks[i])
            s += std::to_string(i + 1) + (Phone->Marks[i] == 2 ? "L " : " ");
    return s;
}

TEST(DialerMarkList, Parsing)
{
    struct Case { const char *list; const char *items; };
    // A single number n becomes the range n-n. Out-of-range, reversed, open or overflowing numbers
    // are dropped, as is "#3". "3...7" is still a range. In "199..200,200..201" only the second
    // item runs past the end. Text loses its leading blanks but keeps trailing ones, as in 'BOB '.
    static const Case cases[] = {
        {"1..5,Smith, 12", "1-5 'SMITH' 12-12"},
        {"250", ""},
        {"0", ""},
        {"5..3", ""},
        {"3...7", "3-7"},
        {"7.", ""},  // a range without its end
        {"199..200,200..201", "199-200"},
        {"  bob ,#3, 4", "'BOB ' 4-4"},
        {"99999999999999999999", ""},
        {",,,", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        std::string got;
        for (const MarkItem &item : ParseMarkList(c.list)) {
            if (!got.empty())
                got += ' ';
            got += item.isText ? "'" + item.text + "'" : std::to_string(item.from) + "-" + std::to_string(item.to);
        }
        EXPECT_EQ(got, c.items) << c.list;
    }
}

TEST(DialerMarkList, MarksNamesNumbersAndScriptsToLearn)
{
    DialerWorld w;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vr_mark_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string have = (dir / "have.cmd").string();
    std::ofstream(have) << "/* */\n";
    w.Entry(6, "John Smith BBS", "1");
    w.Entry(19, "smithereens", "2");
    std::strcpy(w.Entry(30, "Smithy", "3").ScriptFile, (dir / "missing.cmd").string().c_str());
    std::strcpy(w.Entry(40, "Smith Two", "4").ScriptFile, have.c_str());
    w.Entry(50, "Jones", "5");

    ApplyMarkList("1..5,Smith, 12");
    // "Smith" matches names containing it in any case: entries 7, 20, 31 and 41, but not Jones at
    // 51. Entry 31's script file is missing, so it gets a 2, shown as "L"; entry 41's script
    // exists, so it gets a 1.
    EXPECT_EQ(Marked(), "1 2 3 4 5 7 12 20 31L 41 ");

    std::memset(Phone->Marks, 0, sizeof Phone->Marks);
    ApplyMarkList("250");
    EXPECT_EQ(Marked(), "");
    std::filesystem::remove_all(dir);
}

TEST(DialerSort, Orders)
{
    struct Row { const char *name; uint16_t calls; };
    static const Row rows[] = {{"delta", 3}, {"", 9}, {"Alpha", 3}, {"charlie", 7}, {"", 0}, {"Bravo", 1}};
    struct Case { SortOrder order; const char *expect; };
    // Names compare without regard to case, and empty names go last in both name orders. By calls
    // the order is descending, the 9-call empty name comes first, and the two 3-call entries come
    // out Alpha before delta, the reverse of their input order.
    static const Case cases[] = {
        {SortOrder::NameAscending, "Alpha,Bravo,charlie,delta,,"},
        {SortOrder::NameDescending, "delta,charlie,Bravo,Alpha,,"},
        {SortOrder::TotalCalls, ",charlie,Alpha,delta,Bravo,"},
    };
    for (const Case &c : cases) {
        PhoneEntry entries[6] = {};
        for (int i = 0; i < 6; ++i) {
            std::strcpy(entries[i].Name, rows[i].name);
            entries[i].TotalCalls = rows[i].calls;
        }
        SortEntries(entries, 6, c.order);
        std::string got;
        for (int i = 0; i < 6; ++i)
            got += std::string(entries[i].Name) + (i < 5 ? "," : "");
        EXPECT_EQ(got, c.expect);
        // All six entries are flagged modified, whether or not they moved.
        for (const PhoneEntry &e : entries)
            EXPECT_EQ(e.Modified, 1);
    }
}

TEST(DialerSort, EmptyNamesGoLastInEveryOrder)
{
    PhoneEntry named{}, empty{};
    std::strcpy(named.Name, "zz");
    for (SortOrder order : {SortOrder::NameAscending, SortOrder::NameDescending}) {
        EXPECT_TRUE(EntryBefore(named, empty, order));
        EXPECT_FALSE(EntryBefore(empty, named, order));
        // EntryBefore is strict: two empty names are not before each other.
        EXPECT_FALSE(EntryBefore(empty, empty, order));
    }
}

}  // namespace
