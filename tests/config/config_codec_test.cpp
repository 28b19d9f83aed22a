/*
 * Checks EncodeConfig and DecodeConfig against hand-placed byte offsets of the configuration file.
 * Rows() lists fields with their expected bytes and a setter, and ExpectedImage lays those bytes
 * into a zeroed image. SlotEnds finds the terminator byte of every string slot by encoding a
 * record filled with 'a'. The tests use these to check placement, decoding, byte-exact round
 * trips, cutting of unterminated strings, and how short and long images merge into a record
 * already decoded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "config/byte_codec.h"
#include "config/config_codec.h"

namespace {

struct GoldenRow {
    const char *field;
    size_t offset;  // from the start of the file
    // The exact bytes the field takes in the file, lowest byte first for numbers.
    std::vector<uint8_t> bytes;
    // Puts the matching value into a record, which the tests encode and expect to find at offset.
    std::function<void(ConfigRecord &)> set;
};

// A slot of slot bytes holding s with zeros after it, so the terminator comes from the fill; s
// must fit in the slot.
std::vector<uint8_t> Text(const char *s, size_t slot)
{
    std::vector<uint8_t> v(slot, 0);
    std::memcpy(v.data(), s, std::strlen(s));
    return v;
}

std::vector<uint8_t> Fill(size_t n, uint8_t b) { return std::vector<uint8_t>(n, b); }

// Hand-placed fields, one per kind and block, including the odd offsets.
const std::vector<GoldenRow> &Rows()
{
    // Built once, on the first call. Speed 115200 is 0x0001C200, so its bytes are 00 C2 01 00, and
    // LockedPort -1 is FF FF. Protocol rows lie 329 bytes apart: row 1's Name is at 2774 + 329 =
    // 3103, and row 19's SendCommand2 is at 3042 + 19 * 329 = 9293.
    static const std::vector<GoldenRow> rows = {
        {"WinLeft", 0, {0x01}, [](ConfigRecord &c) { c.WinLeft = 1; }},
        {"ScreenHeight", 7, {0x32}, [](ConfigRecord &c) { c.ScreenHeight = 50; }},
        {"CursorY", 10, {0x19}, [](ConfigRecord &c) { c.CursorY = 25; }},
        {"TerminalFg", 11, {0x07, 0x00}, [](ConfigRecord &c) { c.TerminalFg = 7; }},
        {"MenuHighlightBg", 29, {0x03, 0x00}, [](ConfigRecord &c) { c.MenuHighlightBg = 3; }},
        {"ColorReserved1", 31, Fill(14, 0xA5), [](ConfigRecord &c) { std::memset(c.ColorReserved1, 0xA5, 14); }},
        {"StatusFg", 45, {0x0E, 0x00}, [](ConfigRecord &c) { c.StatusFg = 14; }},
        {"StatusBg", 47, {0x01, 0x00}, [](ConfigRecord &c) { c.StatusBg = 1; }},
        {"ColorReserved2", 49, Fill(128, 0x5A), [](ConfigRecord &c) { std::memset(c.ColorReserved2, 0x5A, 128); }},
        {"StatusRow", 177, {0x19, 0x00}, [](ConfigRecord &c) { c.StatusRow = 25; }},
        {"StatusLine", 189, {0x01, 0x00}, [](ConfigRecord &c) { c.StatusLine = 1; }},
        {"Port", 191, {0x09, 0x00}, [](ConfigRecord &c) { c.Port = 9; }},
        {"Speed", 195, {0x00, 0xC2, 0x01, 0x00}, [](ConfigRecord &c) { c.Speed = 115200; }},
        {"LockedPort", 199, {0xFF, 0xFF}, [](ConfigRecord &c) { c.LockedPort = -1; }},
        {"StopBits", 205, {0x02, 0x00}, [](ConfigRecord &c) { c.StopBits = 2; }},
        {"PortAddress[0]", 207, {0xF8, 0x03}, [](ConfigRecord &c) { c.PortAddress[0] = 0x3F8; }},
        {"PortAddress[7]", 221, {0x34, 0x12}, [](ConfigRecord &c) { c.PortAddress[7] = 0x1234; }},
        {"PortIrq[1]", 225, {0x03, 0x00}, [](ConfigRecord &c) { c.PortIrq[1] = 3; }},
        {"RtsCts", 239, {0x01, 0x00}, [](ConfigRecord &c) { c.RtsCts = 1; }},
        {"PipeName", 241, Text("/run/modem", 128), [](ConfigRecord &c) { SetSlot(c.PipeName, "/run/modem"); }},
        {"EditorCommand", 369, Text("E", 61), [](ConfigRecord &c) { SetSlot(c.EditorCommand, "E"); }},
        {"PhoneFile", 430, Text("VRFON", 61), [](ConfigRecord &c) { SetSlot(c.PhoneFile, "VRFON"); }},
        {"XlateFile", 735, Text("VR.XLT", 61), [](ConfigRecord &c) { SetSlot(c.XlateFile, "VR.XLT"); }},
        {"Emulation", 796, {0x03, 0x00}, [](ConfigRecord &c) { c.Emulation = 3; }},
        {"LogEnabled", 798, {0x01, 0x00}, [](ConfigRecord &c) { c.LogEnabled = 1; }},
        {"LogFile", 800, Text("VRUSE.LOG", 61), [](ConfigRecord &c) { SetSlot(c.LogFile, "VRUSE.LOG"); }},
        {"DumpFile", 1044, Text("DUMP.SCR", 61), [](ConfigRecord &c) { SetSlot(c.DumpFile, "DUMP.SCR"); }},
        {"Echo", 1105, {0x01, 0x00}, [](ConfigRecord &c) { c.Echo = 1; }},
        {"ConnectTimeout", 1115, {0x2D, 0x00}, [](ConfigRecord &c) { c.ConnectTimeout = 45; }},
        {"BackspaceIsDel", 1127, {0x01, 0x00}, [](ConfigRecord &c) { c.BackspaceIsDel = 1; }},
        {"GeneralReserved1", 1129, {0x34, 0x12}, [](ConfigRecord &c) { c.GeneralReserved1 = 0x1234; }},
        {"QuotePrefix", 1131, Text("> ", 11), [](ConfigRecord &c) { SetSlot(c.QuotePrefix, "> "); }},
        {"IgnoreCarrier", 1142, {0x01, 0x00}, [](ConfigRecord &c) { c.IgnoreCarrier = 1; }},
        {"GeneralReserved2", 1144, {0x01, 0x00}, [](ConfigRecord &c) { c.GeneralReserved2 = 1; }},
        {"ConnectPopup", 1150, {0x01, 0x00}, [](ConfigRecord &c) { c.ConnectPopup = 1; }},
        {"GeneralReserved3", 1152, Fill(500, 0x77), [](ConfigRecord &c) { std::memset(c.GeneralReserved3, 0x77, 500); }},
        {"ModemInit", 1652, Text("ATZ^M", 61), [](ConfigRecord &c) { SetSlot(c.ModemInit, "ATZ^M"); }},
        {"ModemHangup", 1835, Text("^~^~+++^~^~^~ATH0^M", 61),
         [](ConfigRecord &c) { SetSlot(c.ModemHangup, "^~^~+++^~^~^~ATH0^M"); }},
        {"ModemErrorString", 2201, Text("ERROR", 61), [](ConfigRecord &c) { SetSlot(c.ModemErrorString, "ERROR"); }},
        {"ModemReserved", 2262, Fill(512, 0x3C), [](ConfigRecord &c) { std::memset(c.ModemReserved, 0x3C, 512); }},
        {"ProtocolTable[0].Name", 2774, Text("Zmodem batch", 21),
         [](ConfigRecord &c) { SetSlot(c.ProtocolTable[0].Name, "Zmodem batch"); }},
        {"ProtocolTable[0].HotKey", 2795, {'Z'}, [](ConfigRecord &c) { c.ProtocolTable[0].HotKey = 'Z'; }},
        {"ProtocolTable[0].PromptFlag", 2796, {0x01, 0x00}, [](ConfigRecord &c) { c.ProtocolTable[0].PromptFlag = 1; }},
        {"ProtocolTable[0].AutoReceive", 2798, Text("\x18" "B00", 61),
         [](ConfigRecord &c) { SetSlot(c.ProtocolTable[0].AutoReceive, "\x18" "B00"); }},
        {"ProtocolTable[0].ReceiveCommand1", 2859, Text("@ZMODEM", 61),
         [](ConfigRecord &c) { SetSlot(c.ProtocolTable[0].ReceiveCommand1, "@ZMODEM"); }},
        {"ProtocolTable[0].SendCommand2", 3042, Text("x", 61),
         [](ConfigRecord &c) { SetSlot(c.ProtocolTable[0].SendCommand2, "x"); }},
        {"ProtocolTable[1].Name", 3103, Text("Ascii", 21),
         [](ConfigRecord &c) { SetSlot(c.ProtocolTable[1].Name, "Ascii"); }},
        {"ProtocolTable[19].SendCommand2", 9293, Text("last", 61),
         [](ConfigRecord &c) { SetSlot(c.ProtocolTable[19].SendCommand2, "last"); }},
    };
    return rows;
}

// The last byte of every string slot: encoding a record full of 'a' forces exactly those to 0.
std::vector<bool> SlotEnds()
{
    ConfigRecord probe;
    // Every byte becomes 0x61, so numeric fields encode to nonzero bytes and a zero in the output
    // can only be a terminator the encoder writes.
    std::memset(&probe, 'a', sizeof probe);
    std::vector<uint8_t> full(CFG_FILE_SIZE);
    EncodeConfig(probe, full.data());
    std::vector<bool> ends(CFG_FILE_SIZE);
    for (size_t i = 0; i < CFG_FILE_SIZE; i++)
        ends[i] = full[i] == 0;
    return ends;
}

// An image of one byte value with a terminator at the end of each string slot.
std::vector<uint8_t> Filled(uint8_t b)
{
    const std::vector<bool> ends = SlotEnds();
    std::vector<uint8_t> image(CFG_FILE_SIZE, b);
    // Zeroing the slot ends keeps every string whole when decoded, so each byte comes back
    // unchanged after encoding.
    for (size_t i = 0; i < CFG_FILE_SIZE; i++)
        if (ends[i])
            image[i] = 0;
    return image;
}

std::vector<uint8_t> ExpectedImage()
{
    // Bytes that no row names stay zero, as the encode test expects of a zero-initialised record.
    std::vector<uint8_t> image(CFG_FILE_SIZE, 0);
    for (const GoldenRow &r : Rows())
        std::memcpy(image.data() + r.offset, r.bytes.data(), r.bytes.size());
    return image;
}

} // namespace

TEST(ConfigCodec, EncodesFieldsAtTheirOffsets)
{
    ConfigRecord cfg{};
    for (const GoldenRow &r : Rows())
        r.set(cfg);
    // Prefilled with 0xEE so that any byte EncodeConfig does not write differs from the zero
    // expected image.
    std::vector<uint8_t> image(CFG_FILE_SIZE, 0xEE);
    EncodeConfig(cfg, image.data());
    const std::vector<uint8_t> expected = ExpectedImage();
    // Checked field by field first, so a failure names the field before the whole-image
    // comparison.
    for (const GoldenRow &r : Rows())
        for (size_t i = 0; i < r.bytes.size(); i++)
            ASSERT_EQ(image[r.offset + i], r.bytes[i]) << r.field << " byte " << i;
    EXPECT_EQ(image, expected) << "bytes outside the listed fields must be zero";
}

TEST(ConfigCodec, DecodesFieldsFromTheirOffsets)
{
    const std::vector<uint8_t> image = ExpectedImage();
    ConfigRecord decoded{};
    DecodeConfig(decoded, image.data(), image.size());
    // Each field is compared through encoding: the decoded record and a record holding only that
    // field must give the same bytes at the field's offset.
    for (const GoldenRow &r : Rows()) {
        ConfigRecord one{};
        r.set(one);
        std::vector<uint8_t> alone(CFG_FILE_SIZE), fromDecoded(CFG_FILE_SIZE);
        EncodeConfig(one, alone.data());
        EncodeConfig(decoded, fromDecoded.data());
        for (size_t i = 0; i < r.bytes.size(); i++)
            ASSERT_EQ(fromDecoded[r.offset + i], alone[r.offset + i]) << r.field;
    }
    // A few values are also checked directly: a 32-bit value, a negative 16-bit one, the last
    // array element, strings and the last protocol row.
    EXPECT_EQ(decoded.Speed, 115200);
    EXPECT_EQ(decoded.LockedPort, -1);
    EXPECT_EQ(decoded.PortAddress[7], 0x1234);
    EXPECT_STREQ(decoded.PipeName, "/run/modem");
    EXPECT_STREQ(decoded.QuotePrefix, "> ");
    EXPECT_EQ(decoded.ProtocolTable[0].HotKey, 'Z');
    EXPECT_STREQ(decoded.ProtocolTable[19].SendCommand2, "last");
    EXPECT_EQ(decoded.GeneralReserved3[499], 0x77);
}

TEST(ConfigCodec, ArbitraryImageSurvivesDecodeAndEncode)
{
    // Every byte of the file, reserved areas and bytes behind string terminators included,
    // comes back as it was, provided every string slot holds a terminator.
    std::vector<uint8_t> image(CFG_FILE_SIZE);
    uint32_t x = 12345;
    for (uint8_t &b : image) {
        // A fixed-seed linear congruential sequence, so the image is the same on each run; each
        // byte comes from bits 16 to 23.
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    const std::vector<bool> ends = SlotEnds();
    // Only slot ends are zeroed; the random bytes behind each terminator must still come back.
    for (size_t i = 0; i < CFG_FILE_SIZE; i++)
        if (ends[i])
            image[i] = 0;

    ConfigRecord cfg{};
    DecodeConfig(cfg, image.data(), image.size());
    std::vector<uint8_t> again(CFG_FILE_SIZE);
    EncodeConfig(cfg, again.data());
    EXPECT_EQ(again, image);
}

TEST(ConfigCodec, UnterminatedSlotsAreCutInsideTheSlot)
{
    // No byte is zero, so no slot holds a terminator.
    std::vector<uint8_t> image(CFG_FILE_SIZE, 'x');
    ConfigRecord cfg{};
    DecodeConfig(cfg, image.data(), image.size());
    // A slot of n bytes keeps n - 1 characters: PipeName's 128 give 127, QuotePrefix's 11 give 10,
    // the 61-byte slots give 60 and a 21-byte Name gives 20.
    EXPECT_EQ(std::strlen(cfg.PipeName), 127u);
    EXPECT_EQ(std::strlen(cfg.QuotePrefix), 10u);
    EXPECT_EQ(std::strlen(cfg.ModemErrorString), 60u);
    EXPECT_EQ(std::strlen(cfg.ProtocolTable[19].SendCommand2), 60u);
    EXPECT_EQ(std::strlen(cfg.ProtocolTable[3].Name), 20u);
    // HotKey is a single character, not a slot, so it keeps the file's byte.
    EXPECT_EQ(cfg.ProtocolTable[3].HotKey, 'x');
}

TEST(ConfigCodec, ShortImageKeepsTheRestOfTheRecord)
{
    struct Case { size_t size; const char *what; };
    const Case cases[] = {
        {0, "empty"},
        {100, "inside the colour block"},
        {196, "half of Speed"},
        {CFG_PROTOCOL_TABLE, "blocks 1-6 only"},
        {CFG_PROTOCOL_TABLE + 10, "part of the first protocol row"},
        {CFG_FILE_SIZE - 1, "one byte short"},
    };
    // Two different fills, each with terminators, let every output byte show whether it came from
    // the file or from memory.
    const std::vector<uint8_t> fileImage = Filled(0x11);
    const std::vector<uint8_t> memImage = Filled(0x22);
    for (const Case &c : cases) {
        ConfigRecord cfg{};
        // The full memory image first, then the shorter file image decoded over the same record.
        DecodeConfig(cfg, memImage.data(), memImage.size());
        DecodeConfig(cfg, fileImage.data(), c.size);
        std::vector<uint8_t> out(CFG_FILE_SIZE);
        EncodeConfig(cfg, out.data());
        // The merge is per byte, even inside a field: with size 196 the first byte of Speed
        // (offset 195) comes from the file and its other three from memory.
        for (size_t i = 0; i < CFG_FILE_SIZE; i++)
            ASSERT_EQ(out[i], i < c.size ? fileImage[i] : memImage[i]) << c.what << " at byte " << i;
    }
}

TEST(ConfigCodec, LongImageIgnoresTheTail)
{
    std::vector<uint8_t> image(CFG_FILE_SIZE + 100, 0);
    // Bytes past CFG_FILE_SIZE are 0x99, yet the record must encode to all zeros, so none of them
    // may be read.
    std::fill(image.begin() + CFG_FILE_SIZE, image.end(), 0x99);
    ConfigRecord cfg{};
    DecodeConfig(cfg, image.data(), image.size());
    std::vector<uint8_t> out(CFG_FILE_SIZE);
    EncodeConfig(cfg, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(CFG_FILE_SIZE, 0));
}
