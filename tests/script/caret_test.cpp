// Caret expansion and the number conversion of script arguments.
#include <gtest/gtest.h>

#include "script/script_functions.h"

TEST(ExpandCarets, Table)
{
    struct Case {
        const char *in;
        std::string out;
    };
    const Case cases[] = {
        {"ATZ^M", "ATZ\r"},
        {"^^M", "^M"},             // the sender then makes ^M a CR
        {"^[[0m", "\x1b[0m"},
        {"^j", "\n"},              // lower case counts as upper
        {"no carets", "no carets"},
        {"end^", "end^"},          // a lone caret at the end stays
        {"^@x", std::string("\0x", 2)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandCarets(c.in), c.out) << c.in;
}

TEST(LeadingNumber, Table)
{
    EXPECT_EQ(LeadingNumber("42"), 42);
    EXPECT_EQ(LeadingNumber("45x"), 45);
    EXPECT_EQ(LeadingNumber("ON"), 0);
    EXPECT_EQ(LeadingNumber(""), 0);
    EXPECT_EQ(LeadingNumber(" -7"), -7);
}
