/*
 * Turns the bytes read from the progress pipe into posts for the dialog. XferTakeBytes cuts
 * pending into messages, each a type byte and a fixed payload. Apply folds each message into the
 * XferReader fields and sets Update bits, and ShowChanges turns those bits into posts once the
 * input runs low. Numbers arrive as four-byte little-endian values and texts as 81-byte fields.
 * Neither clearing function touches Percent, so it survives a reconnection.
 */
#include "xferwin/xfer_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Messages are taken only while at least this many bytes wait, so a final one or two bytes, even a
// whole 'R', stay in pending until more arrive.
constexpr size_t MinAvailable = 3;

// An unknown type has no payload, so it costs exactly one byte and is skipped.
size_t PayloadSize(char type)
{
    switch (type) {
    case 'R': return 0;
    case 'F': case 'E': return XFER_TEXT_FIELD;
    case 'S': case 'B': case 'C': return 4;
    case 'T': return 8;
    default: return 0;
    }
}

int32_t Le32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    // The top byte is widened to unsigned before its shift so it never shifts into the sign bit of
    // an int; bytes E8 03 00 00 give 1000, and FF FF FF FF give -1.
    return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// A text field holds at most 80 characters before its zero; a field without one is cut there.
std::string Text(const char *p)
{
    size_t n = strnlen(p, XFER_TEXT_FIELD - 1);
    return std::string(p, n);
}

void ClearAll(XferReader &r)
{
    r.File_Name.clear();
    r.File_Error = "No errors have occured";
    r.File_Size = r.File_BytesXfered = r.File_CPS = r.File_Time1 = r.File_Time2 = 0;
    // UPD_ALL marks every field as changed, so the next ShowChanges posts each text afresh.
    r.Update = UPD_ALL;
}

void Apply(XferReader &r, char type, const char *payload)
{
    switch (type) {
    case 'R':
        ClearAll(r);
        break;
    case 'F':
        r.File_Name = Text(payload);
        if (r.File_Name.empty())
            ClearAll(r);
        r.Update |= UPD_NAME;
        break;
    case 'S': r.File_Size = Le32(payload); r.Update |= UPD_SIZE; break;
    case 'B': r.File_BytesXfered = Le32(payload); r.Update |= UPD_BYTES; break;
    case 'C': r.File_CPS = Le32(payload); r.Update |= UPD_RATE; break;
    case 'T':
        r.File_Time1 = Le32(payload);
        r.File_Time2 = Le32(payload + 4);
        r.Update |= UPD_TIME;
        break;
    case 'E': r.File_Error = Text(payload); r.Update |= UPD_ERROR; break;
    default: break;
    }
}

template <typename... Args>
std::string Format(const char *fmt, Args... args)
{
    char text[XFER_TEXT_FIELD];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

void ShowChanges(XferReader &r, std::vector<XferPost> &out)
{
    if (r.Update & UPD_NAME)
        out.push_back({XM_NAME, 0, r.File_Name});
    if (r.Update & UPD_ERROR)
        out.push_back({XM_ERROR, 0, r.File_Error});
    if (r.Update & (UPD_SIZE | UPD_BYTES))
        out.push_back({XM_BYTES, 0, Format("Transferred %d of %d bytes", r.File_BytesXfered,
                                           r.File_Size)});
    if (r.Update & (UPD_RATE | UPD_TIME))
        out.push_back({XM_TIME, 0, Format("Estimated %d.%d minutes left at %d CPS", r.File_Time1,
                                          r.File_Time2, r.File_CPS)});
    // A size of -1 (unknown) would divide by zero: such a file has no percentage.
    if ((r.File_Size != 0 || r.File_Name.empty()) && r.File_Size != -1) {
        // For example, 500 of 999 bytes gives 50000 / 1000 = 50; with no name and a size of 0 the
        // divisor is 1.
        int64_t p = int64_t{r.File_BytesXfered} * 100 / (int64_t{r.File_Size} + 1);
        // Keeps a byte count past the size, or a negative one, inside 0..100.
        p = std::clamp<int64_t>(p, 0, 100);
        // A new name at the same percentage still needs its title, or the title would name
        // the file before.
        if (p != r.Percent || (r.Update & UPD_NAME)) {
            if (p != r.Percent)
                out.push_back({XM_PERCENT, static_cast<int>(p), {}});
            r.Percent = static_cast<int>(p);
            out.push_back({XM_TITLE, 0, r.File_Name.empty()
                                            ? std::string(XFER_TITLE)
                                            : Format("%d%% - %s", r.Percent, r.File_Name.c_str())});
        }
    }
    r.Update = 0;
}

}

void XferReaderReset(XferReader &r)
{
    r.File_Name.clear();
    r.File_Error.clear();
    r.File_Size = r.File_BytesXfered = r.File_CPS = r.File_Time1 = r.File_Time2 = 0;
    r.Update = 0;
}

void XferTakeBytes(XferReader &r, std::string &pending, std::vector<XferPost> &out)
{
    size_t used = 0;
    while (pending.size() - used >= MinAvailable) {
        char type = pending[used];
        size_t need = 1 + PayloadSize(type);
        if (pending.size() - used < need)
            break;  // the rest of this message is still on its way
        Apply(r, type, pending.data() + used + 1);
        used += need;
    }
    // One erase after the loop; an incomplete message stays at the front of pending for the next
    // call.
    pending.erase(0, used);
    // Changes are posted only once the input is nearly used up, so a burst of messages yields one
    // set of posts.
    if (pending.size() < MinAvailable && r.Update != 0)
        ShowChanges(r, out);
}
