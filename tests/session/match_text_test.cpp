// The received-character matcher behind the scripts' wait for text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/wait_text.h"

namespace {

// Feeds text to the matcher as the receive thread would; returns the result (0 none, else
// 1 + index) and, through `at`, how many characters had been fed when matching stopped.
int Feed(const std::vector<const char *> &strings, const std::string &text, size_t *at = nullptr)
{
    SetWaitStrings(strings.data(), static_cast<int>(strings.size()));
    // The result and every per-string position are cleared by hand, so each case starts unmatched
    // whatever the previous case left.
    WaitText.result = 0;
    for (auto &p : WaitText.pos)
        p = 0;
    // Set here in place of WaitForText, which sets it while it waits.
    WaitText.active = true;
    size_t fed = 0;
    for (char c : text) {
        // The matcher clears active on a find, so the characters fed stop there: "login:" in
        // "Welcome\r\nlogin: " stops after 15 of the 16 characters.
        if (!WaitText.active)
            break;
        // MatchText must hand back every character unchanged so that it can sit in the receive
        // chain.
        EXPECT_EQ(MatchText(static_cast<unsigned char>(c)), static_cast<unsigned char>(c));
        fed++;
    }
    if (at != nullptr)
        *at = fed;
    WaitText.active = false;
    return WaitText.result;
}

TEST(MatchText, Cases)
{
    struct Case {
        std::vector<const char *> strings;
        const char *text;
        int result;
        size_t fed;  // characters consumed before matching stopped
        const char *what;
    };
    // Trace of "aab" in "aaab": after "aa" the third 'a' fails against 'b' but restarts the match
    // at one character; the 'b' then fails against the second 'a', so nothing is found.
    const Case cases[] = {
        {{"login:"}, "Welcome\r\nlogin: ", 1, 15, "found at its last character"},
        {{"LOGIN"}, "please login", 1, 12, "received text compared without case"},
        {{"ogin"}, "LOGIN", 1, 5, "later characters compared without case"},
        {{"ogin"}, "xOgin", 1, 5, "the first character is compared without case"},
        {{"ogin"}, "oOgin", 0, 5, "a restart after a mismatch is compared with case"},
        {{"ogin"}, "oogin", 1, 5, "a mismatch that is the first character restarts the match"},
        {{"aab"}, "aaab", 0, 4, "a start inside a partial match of itself is missed"},
        {{"aab"}, "aab", 1, 3, "the plain string is found"},
        {{"aab"}, "aaxaab", 1, 6, "a mismatch that is itself the first letter restarts"},
        {{"OK", "K"}, "OK", 2, 2, "two strings completing together: the later wins"},
        {{"K", "OK"}, "OK", 2, 2, "the later string wins in either order"},
        {{"BUSY", "CONNECT"}, "CONNECT 2400", 2, 7, "the second string alone"},
        {{""}, "x", 1, 1, "an empty string is found on the first character"},
        {{"NO CARRIER"}, "NO DIALTONE", 0, 11, "a partial match is not found"},
        {{"\x80\x81"}, "\x80\x81", 1, 2, "characters above 127 match"},
    };
    for (const Case &c : cases) {
        size_t fed = 0;
        EXPECT_EQ(Feed(c.strings, c.text, &fed), c.result) << c.what;
        EXPECT_EQ(fed, c.fed) << c.what;
    }
}

TEST(MatchText, InactiveMatcherChangesNothing)
{
    const char *strings[] = {"A"};
    SetWaitStrings(strings, 1);
    WaitText.active = false;
    WaitText.result = 0;
    // While inactive, the character passes straight through and the result is left as it was.
    EXPECT_EQ(MatchText('A'), 'A');
    EXPECT_EQ(WaitText.result, 0);
}

TEST(MatchText, LongStringsAreCutToEightyCharacters)
{
    const std::string longText(85, 'z');
    // The 85-character string is cut to 80, so 80 'z's complete it.
    EXPECT_EQ(Feed({longText.c_str()}, std::string(80, 'z')), 1);
}

TEST(RecentChars, RingKeepsOrderAndWraps)
{
    RecentCharsClear();
    EXPECT_EQ(RecentCharsGet(), -1);
    // Two rounds through the 25 bytes: positions wrap after 24.
    for (int round = 0; round < 3; round++) {
        // Three rounds of 21 puts and gets carry the positions through 63 slots, so the wrap is
        // crossed more than once.
        for (int i = 0; i < 21; i++)
            RecentCharsPut('a' + i);
        EXPECT_EQ(RecentCharsCount(), 21);
        for (int i = 0; i < 21; i++)
            EXPECT_EQ(RecentCharsGet(), 'a' + i) << "round " << round;
        EXPECT_EQ(RecentCharsGet(), -1);
    }
}

TEST(RecentChars, FullRingDropsTheOldest)
{
    RecentCharsClear();
    // 27 puts into 25 slots drop the two oldest, 0 and 1, so the first get yields 2.
    for (int i = 0; i < 27; i++)
        RecentCharsPut(i);
    EXPECT_EQ(RecentCharsCount(), 25);
    EXPECT_EQ(RecentCharsGet(), 2);
    RecentCharsClear();
    EXPECT_EQ(RecentCharsCount(), 0);
    EXPECT_EQ(RecentCharsGet(), -1);
}

}  // namespace
