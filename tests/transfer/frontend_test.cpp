// The front-end's pure parts: the default name read from the screen, the Send Batch text and
// list lines, the message reflow, the markers and full paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_record.h"
#include "services/working_dir.h"
#include "transfer/ascii_transfer.h"
#include "transfer/send_batch.h"
#include "transfer/xfer_frontend.h"

namespace {

// Builds an 80-column screen row with text starting at the 1-based column. substr cuts whatever
// runs past column 80; for example, At(76, "A.ZIP") ends "ZIP" exactly at column 80.
std::string At(int column, const std::string &text)
{
    std::string row(80, ' ');
    row.replace(static_cast<size_t>(column - 1), text.size(), text);
    return row.substr(0, 80);
}

TEST(DefaultName, ScanRows)
{
    struct Case {
        std::vector<std::string> rows;
        const char *found;
        const char *what;
    };
    const Case cases[] = {
        {{At(1, "Downloading MYFILE.ZIP now")}, "MYFILE.ZIP", "a name in the last line"},
        {{At(1, "Get LONGFILENAME.ZIP")}, "AME.ZIP", "more than 8 before the dot: the long name is not offered"},
        {{At(76, "A.ZIP")}, "", "an extension ending in column 80"},
        {{At(75, "A.ZIP")}, "A.ZIP", "one column earlier it is found"},
        {{At(1, "FIRST.TXT"), At(1, "SECOND.TXT")}, "SECOND.TXT", "bottom row first"},
        {{At(1, "ONE.TXT TWO.TXT")}, "ONE.TXT", "leftmost first"},
        {{At(1, ".PROFILE .TXT")}, "", "a dot that starts the candidate"},
        {{At(1, "FILE.TX FILE.TEXT")}, "", "two or four letters after the dot"},
        {{At(1, "see\tNOTES.DOC\tnow")}, "NOTES.DOC", "tabs are white space"},
        {{At(1, "A..TXT")}, "A..TXT", "a dot right after a dot adds nothing, the next one counts"},
        {{At(1, "ABCDEFGH.TXT")}, "ABCDEFGH.TXT", "eight before the dot"},
        {{At(1, "ABCDEFGHI.TXT")}, "", "nine before the dot: emptied, and the dot then starts a candidate"},
        {{}, "", "no rows"},
    };
    // Each case passes its rows in the given order. The expected results show that the bottom row
    // and then the leftmost match win.
    for (const Case &c : cases)
        EXPECT_EQ(DefaultNameFromRows(c.rows), c.found) << c.what;
}

TEST(SendBatch, EntryEstimateAndLines)
{
    // For a speed of 2400, the rate is 240. The time is taken at 216 bytes a second: 100000 / 216
    // = 462 s, shown as 7 min 42 s.
    const BatchEntry e = MakeBatchEntry("/up/REPORT.TXT", 100000, 2400);
    EXPECT_EQ(e.rate, 240);
    EXPECT_EQ(e.minutes, 7);     // 100000 / 216 = 462 s
    EXPECT_EQ(e.seconds, 42);
    // The name is padded to 8 characters before the extension. The size is shown in K, truncated:
    // 100000 / 1024 = 97. \xB3 separates the columns.
    EXPECT_EQ(BatchListLine(e), " REPORT  .TXT\xB3     97\xB3  7:42 min");
    // A speed of 0 gives 0:00. A name with several dots is not split and shows only its first 12
    // characters.
    EXPECT_EQ(BatchListLine(MakeBatchEntry("/up/averylongname.tar.gz", 2048, 0)),
              " averylongnam\xB3      2\xB3  0:00 min");
    const std::vector<BatchEntry> all = {e, e};
    // The total is taken from the summed bytes, not the listed K: 200000 / 1024 = 195, while 97 +
    // 97 would be 194. The time is 2 × 462 = 924 s = 15:24.
    EXPECT_EQ(BatchTotalLine(all), " Total          195K    15:24 min ");
}

TEST(SendBatch, TextQuotesEachPathAndLeavesOutWhatDoesNotFit)
{
    EXPECT_EQ(BuildBatchText({}), "");
    // Every path is double-quoted and followed by one blank. An empty list gives an empty text.
    EXPECT_EQ(BuildBatchText({MakeBatchEntry("/a b/c", 1, 2400), MakeBatchEntry("/d", 1, 2400)}), "\"/a b/c\" \"/d\" ");

    std::vector<BatchEntry> many;
    // Each path is 250 characters, 253 with its quotes and blank. 32 paths take 8096 bytes, while
    // 33 would take 8349, which is past 8191.
    for (int i = 0; i < 40; ++i)
        many.push_back(MakeBatchEntry("/" + std::string(249, char('a' + i % 26)), 1, 2400));
    const std::string text = BuildBatchText(many);
    EXPECT_EQ(text.size(), 32u * 253u);   // 32 whole paths; the 33rd would pass 8191
    EXPECT_LE(text.size(), BatchTextMax);
    // The last path kept is index 31, whose letter is 'a' + 31 % 26 = 'f'.
    EXPECT_EQ(text.substr(text.size() - 3), std::string(1, char('a' + 31 % 26)) + "\" ");
}

TEST(MessageUpload, LinesAreReflowed)
{
    struct Case { std::string file, sent; const char *what; };
    const Case cases[] = {
        {"\r", " \r", "an empty line gets a blank"},
        {"a\r", "a \r", "the CR counts: a one-character line gets a blank before it"},
        {"ab\r", "ab\r", "a two-character line does not"},
        {std::string(75, 'x') + "\r", std::string(69, 'x') + "-\r" + std::string(6, 'x') + "\r", "75 characters"},
        {"a\x0B" "b", "ab", "0x0B is not sent"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageBytes(c.file), c.sent) << c.what;
}

// MarkerOf must tell "@YMODEMG" (5) from "@YMODEM" (4) even though one begins with the other. A
// plain command or an empty one gives MARKER_NONE.
TEST(FrontEnd, MarkersInOrder)
{
    struct Case { const char *command; int code; };
    const Case cases[] = {
        {"@XMODEM CSUM", 1}, {"@XMODEM CRC", 2}, {"@XMODEM-1K", 3}, {"@YMODEMG", 5}, {"@YMODEM", 4},
        {"@ZMODEM", 0}, {"@ASCII %2", MARKER_ASCII}, {"@MESSAGE %2", MARKER_MESSAGE},
        {"/usr/bin/sz %2 <&%3 >&%3", MARKER_NONE}, {"", MARKER_NONE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MarkerOf(c.command), c.code) << c.command;
}

}  // namespace
