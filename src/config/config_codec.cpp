/*
 * Converts the configuration record to and from its little-endian file image using two tables with
 * one row per field, each giving the field's file offset, kind, width and member offset. Encoding
 * walks the rows and writes each member at its file offset, and decoding does the reverse; the
 * protocol table follows the main blocks as repeated protocol rows at a fixed stride. Compile-time
 * checks prove the rows cover each block with no gap or overlap and that the block boundaries
 * match the header's constants. DecodeConfig encodes the current record first, so a short input
 * lies over it instead of replacing it.
 */
#include "config/config_codec.h"

#include <cstring>

#include "config/byte_codec.h"

namespace {

// U8 and Raw copy bytes unchanged, I16 covers one word or an array of words, I32 one 4-byte
// integer, and Text a slot of fixed width that must end in a terminator.
enum class Kind : uint8_t { U8, I16, I32, Text, Raw };

// One field: where it sits in the file image and in memory. The in-memory member has the
// width of its file field, so sizeof serves both.
struct FieldRow {
    size_t fileOffset;
    Kind kind;
    size_t width;
    // Byte offset from offsetof within ConfigRecord or ProtocolEntry, so one row type serves both
    // structs.
    size_t memberOffset;
};

// Width comes from sizeof the member: PortAddress, eight int16 values, becomes one I16 row of 16
// bytes, which is why PortIrq starts at PS + 32.
#define CFG_ROW(off, kind, m) FieldRow{off, Kind::kind, sizeof(ConfigRecord::m), offsetof(ConfigRecord, m)}
#define PROTO_ROW(off, kind, m) FieldRow{off, Kind::kind, sizeof(ProtocolEntry::m), offsetof(ProtocolEntry, m)}

constexpr size_t SI = CFG_SCREEN_INFO, CS = CFG_COLOR_SET, SL = CFG_SCREEN_LAYOUT,
                 PS = CFG_PORT_SETTINGS, GS = CFG_GENERAL_SETTINGS, MS = CFG_MODEM_STRINGS;

// Rows must stay in file order, since Tiles requires each row to start exactly where the one
// before it ends.
constexpr FieldRow ConfigFields[] = {
    CFG_ROW(SI + 0, U8, WinLeft),
    CFG_ROW(SI + 1, U8, WinTop),
    CFG_ROW(SI + 2, U8, WinRight),
    CFG_ROW(SI + 3, U8, WinBottom),
    CFG_ROW(SI + 4, U8, TextAttr),
    CFG_ROW(SI + 5, U8, NormAttr),
    CFG_ROW(SI + 6, U8, VideoMode),
    CFG_ROW(SI + 7, U8, ScreenHeight),
    CFG_ROW(SI + 8, U8, ScreenWidth),
    CFG_ROW(SI + 9, U8, CursorX),
    CFG_ROW(SI + 10, U8, CursorY),

    CFG_ROW(CS + 0, I16, TerminalFg),
    CFG_ROW(CS + 2, I16, TerminalBg),
    CFG_ROW(CS + 4, I16, MessageFg),
    CFG_ROW(CS + 6, I16, MenuTextFg),
    CFG_ROW(CS + 8, I16, MenuBg),
    CFG_ROW(CS + 10, I16, MenuSecondaryFg),
    CFG_ROW(CS + 12, I16, MenuBorderFg),
    CFG_ROW(CS + 14, I16, MenuBorderBg),
    CFG_ROW(CS + 16, I16, MenuHighlightFg),
    CFG_ROW(CS + 18, I16, MenuHighlightBg),
    CFG_ROW(CS + 20, Raw, ColorReserved1),
    CFG_ROW(CS + 34, I16, StatusFg),
    CFG_ROW(CS + 36, I16, StatusBg),
    CFG_ROW(CS + 38, Raw, ColorReserved2),

    CFG_ROW(SL + 0, I16, StatusRow),
    CFG_ROW(SL + 2, I16, StatusClock),
    CFG_ROW(SL + 4, I16, StatusOnlineTimer),
    CFG_ROW(SL + 6, I16, StatusPortInfo),
    CFG_ROW(SL + 8, I16, ScreenRows),
    CFG_ROW(SL + 10, I16, ExtendedRows),
    CFG_ROW(SL + 12, I16, StatusLine),

    CFG_ROW(PS + 0, I16, Port),
    CFG_ROW(PS + 2, I16, NetworkType),
    CFG_ROW(PS + 4, I32, Speed),
    CFG_ROW(PS + 8, I16, LockedPort),
    CFG_ROW(PS + 10, I16, DataBits),
    CFG_ROW(PS + 12, I16, Parity),
    CFG_ROW(PS + 14, I16, StopBits),
    CFG_ROW(PS + 16, I16, PortAddress),
    CFG_ROW(PS + 32, I16, PortIrq),
    CFG_ROW(PS + 48, I16, RtsCts),
    CFG_ROW(PS + 50, Text, PipeName),

    CFG_ROW(GS + 0, Text, EditorCommand),
    CFG_ROW(GS + 61, Text, PhoneFile),
    CFG_ROW(GS + 122, Text, UploadDir),
    CFG_ROW(GS + 183, Text, DownloadDir),
    CFG_ROW(GS + 244, Text, ProtocolDir),
    CFG_ROW(GS + 305, Text, MacroFile),
    CFG_ROW(GS + 366, Text, XlateFile),
    CFG_ROW(GS + 427, I16, Emulation),
    CFG_ROW(GS + 429, I16, LogEnabled),
    CFG_ROW(GS + 431, Text, LogFile),
    CFG_ROW(GS + 492, Text, CaptureFile),
    CFG_ROW(GS + 553, Text, ScrollSaveFile),
    CFG_ROW(GS + 614, Text, PhoneSaveFile),
    CFG_ROW(GS + 675, Text, DumpFile),
    CFG_ROW(GS + 736, I16, Echo),
    CFG_ROW(GS + 738, I16, LineFeeds),
    CFG_ROW(GS + 740, I16, XonXoff),
    CFG_ROW(GS + 742, I16, BiosVideo),
    CFG_ROW(GS + 744, I16, ScrollBack),
    CFG_ROW(GS + 746, I16, ConnectTimeout),
    CFG_ROW(GS + 748, I16, RedialDelay),
    CFG_ROW(GS + 750, I16, Pacing),
    CFG_ROW(GS + 752, I16, Doorway),
    CFG_ROW(GS + 754, I16, DefaultProtocol),
    CFG_ROW(GS + 756, I16, NormalCursor),
    CFG_ROW(GS + 758, I16, BackspaceIsDel),
    CFG_ROW(GS + 760, I16, GeneralReserved1),
    CFG_ROW(GS + 762, Text, QuotePrefix),
    CFG_ROW(GS + 773, I16, IgnoreCarrier),
    CFG_ROW(GS + 775, I16, GeneralReserved2),
    CFG_ROW(GS + 777, I16, DialerOnStartup),
    CFG_ROW(GS + 779, I16, Music),
    CFG_ROW(GS + 781, I16, ConnectPopup),
    CFG_ROW(GS + 783, Raw, GeneralReserved3),

    CFG_ROW(MS + 0, Text, ModemInit),
    CFG_ROW(MS + 61, Text, DialPrefix),
    CFG_ROW(MS + 122, Text, DialPostfix),
    CFG_ROW(MS + 183, Text, ModemHangup),
    CFG_ROW(MS + 244, Text, ConnectString),
    CFG_ROW(MS + 305, Text, NoConnect1),
    CFG_ROW(MS + 366, Text, NoConnect2),
    CFG_ROW(MS + 427, Text, NoConnect3),
    CFG_ROW(MS + 488, Text, NoConnect4),
    CFG_ROW(MS + 549, Text, ModemErrorString),
    CFG_ROW(MS + 610, Raw, ModemReserved),
};

// Name takes bytes 0-20 and HotKey byte 21; the five command slots are 61 bytes each, so 24 + 5 ×
// 61 = 329 = CFG_PROTOCOL_ROW.
constexpr FieldRow ProtocolFields[] = {
    PROTO_ROW(0, Text, Name),
    PROTO_ROW(21, U8, HotKey),
    PROTO_ROW(22, I16, PromptFlag),
    PROTO_ROW(24, Text, AutoReceive),
    PROTO_ROW(85, Text, ReceiveCommand1),
    PROTO_ROW(146, Text, ReceiveCommand2),
    PROTO_ROW(207, Text, SendCommand1),
    PROTO_ROW(268, Text, SendCommand2),
};

#undef CFG_ROW
#undef PROTO_ROW

// Each field starts where the one before ends and the last ends at `end`.
template <size_t N>
constexpr bool Tiles(const FieldRow (&rows)[N], size_t begin, size_t end)
{
    // Rejects a gap, an overlap, rows out of order, or a width that does not fit its kind; an
    // odd-width I16 row would leave a byte that the two-byte loops skip. Example: the eleven U8
    // rows from SI + 0 reach 11, the start of the colour block.
    size_t at = begin;
    for (const FieldRow &r : rows) {
        if (r.fileOffset != at)
            return false;
        if ((r.kind == Kind::U8 && r.width != 1) || (r.kind == Kind::I32 && r.width != 4) ||
            (r.kind == Kind::I16 && r.width % 2 != 0))
            return false;
        at += r.width;
    }
    return at == end;
}

// Every block boundary falls between two fields.
template <size_t N>
constexpr bool StartsField(const FieldRow (&rows)[N], size_t offset)
{
    // Linear search, run only at compile time.
    for (const FieldRow &r : rows)
        if (r.fileOffset == offset)
            return true;
    return false;
}

// These fail the build when a member's size changes, because every later row would then sit off
// its stated offset.
static_assert(Tiles(ConfigFields, 0, CFG_PROTOCOL_TABLE));
static_assert(Tiles(ProtocolFields, 0, CFG_PROTOCOL_ROW));
static_assert(StartsField(ConfigFields, CFG_COLOR_SET) && StartsField(ConfigFields, CFG_SCREEN_LAYOUT) &&
              StartsField(ConfigFields, CFG_PORT_SETTINGS) &&
              StartsField(ConfigFields, CFG_GENERAL_SETTINGS) &&
              StartsField(ConfigFields, CFG_MODEM_STRINGS));
// Block lengths written as differences: 11 + 166 + 14 + 178 + 1283 + 1122 = 2774, the protocol
// table's offset.
static_assert(CFG_COLOR_SET - CFG_SCREEN_INFO == 11 && CFG_SCREEN_LAYOUT - CFG_COLOR_SET == 166 &&
              CFG_PORT_SETTINGS - CFG_SCREEN_LAYOUT == 14 &&
              CFG_GENERAL_SETTINGS - CFG_PORT_SETTINGS == 178 &&
              CFG_MODEM_STRINGS - CFG_GENERAL_SETTINGS == 1283 &&
              CFG_PROTOCOL_TABLE - CFG_MODEM_STRINGS == 1122);

// out points at this field's place in the image; memcpy takes each value from the record's raw
// bytes without a typed pointer into the struct.
void EncodeField(const FieldRow &r, const uint8_t *record, uint8_t *out)
{
    const uint8_t *m = record + r.memberOffset;
    switch (r.kind) {
    case Kind::U8:
    case Kind::Raw:
        std::memcpy(out, m, r.width);
        break;
    // Each word is written in turn, so an array keeps its element order, and a single int16 is the
    // one-step case.
    case Kind::I16:
        for (size_t i = 0; i < r.width; i += 2) {
            int16_t v;
            std::memcpy(&v, m + i, 2);
            PutI16(out + i, v);
        }
        break;
    case Kind::I32: {
        int32_t v;
        std::memcpy(&v, m, 4);
        PutI32(out, v);
        break;
    }
    // PutSlot copies the full width, bytes after the terminator included, and forces a final NUL
    // when the slot has none.
    case Kind::Text:
        PutSlot(out, reinterpret_cast<const char *>(m), r.width);
        break;
    }
}

// Mirror of EncodeField: reads the field at `in` and stores it into the member, byte order
// converted from little-endian.
void DecodeField(const FieldRow &r, uint8_t *record, const uint8_t *in)
{
    uint8_t *m = record + r.memberOffset;
    switch (r.kind) {
    case Kind::U8:
    case Kind::Raw:
        std::memcpy(m, in, r.width);
        break;
    case Kind::I16:
        for (size_t i = 0; i < r.width; i += 2) {
            const int16_t v = GetI16(in + i);
            std::memcpy(m + i, &v, 2);
        }
        break;
    case Kind::I32: {
        const int32_t v = GetI32(in);
        std::memcpy(m, &v, 4);
        break;
    }
    case Kind::Text:
        GetSlot(reinterpret_cast<char *>(m), in, r.width);
        break;
    }
}

template <size_t N>
void EncodeRows(const FieldRow (&rows)[N], const void *record, uint8_t *out)
{
    for (const FieldRow &r : rows)
        EncodeField(r, static_cast<const uint8_t *>(record), out + r.fileOffset);
}

template <size_t N>
void DecodeRows(const FieldRow (&rows)[N], void *record, const uint8_t *in)
{
    for (const FieldRow &r : rows)
        DecodeField(r, static_cast<uint8_t *>(record), in + r.fileOffset);
}

// image must hold CFG_FILE_SIZE bytes; protocol row i starts at 2774 + 329 × i, so row 1 starts at
// 3103.
void EncodeAll(const ConfigRecord &cfg, uint8_t *image)
{
    EncodeRows(ConfigFields, &cfg, image);
    for (size_t i = 0; i < ProtocolRows; i++)
        EncodeProtocolEntry(cfg.ProtocolTable[i], image + CFG_PROTOCOL_TABLE + i * CFG_PROTOCOL_ROW);
}

} // namespace

void EncodeProtocolEntry(const ProtocolEntry &row, uint8_t *out)
{
    EncodeRows(ProtocolFields, &row, out);
}

void DecodeProtocolEntry(ProtocolEntry &row, const uint8_t *in)
{
    DecodeRows(ProtocolFields, &row, in);
}

void EncodeConfig(const ConfigRecord &cfg, uint8_t *out, size_t size)
{
    // The full image is built on the stack and then cut to `size`, so a size of 2774 writes blocks
    // 1-6 only.
    uint8_t image[CFG_FILE_SIZE];
    EncodeAll(cfg, image);
    std::memcpy(out, image, size < CFG_FILE_SIZE ? size : CFG_FILE_SIZE);
}

void DecodeConfig(ConfigRecord &cfg, const uint8_t *in, size_t size)
{
    // Lay the file's bytes over the record's own image: whatever the file lacks, even part
    // of a field, keeps its value in memory.
    uint8_t image[CFG_FILE_SIZE];
    EncodeAll(cfg, image);
    // With size 0 the record is decoded from its own image and stays as it was; a 2774-byte file
    // replaces blocks 1-6 while the protocol rows come from the record's own bytes.
    if (size > 0)
        std::memcpy(image, in, size < CFG_FILE_SIZE ? size : CFG_FILE_SIZE);
    DecodeRows(ConfigFields, &cfg, image);
    for (size_t i = 0; i < ProtocolRows; i++)
        DecodeProtocolEntry(cfg.ProtocolTable[i], image + CFG_PROTOCOL_TABLE + i * CFG_PROTOCOL_ROW);
}
