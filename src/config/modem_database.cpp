/*
 * Converts modem entries between three forms: the in-memory ModemEntry, the binary VR.MDM layout,
 * and a line-based source text. Each binary record is a fixed block of NUL-padded strings at fixed
 * offsets and little-endian integers, followed by two variable texts whose lengths are stored
 * inside the block. DecodeModemFile walks records back to back and uses those lengths to find the
 * next one. ParseModemSource enforces the same slot limits, so its entries go through
 * EncodeModemEntry without being cut.
 */
#include "config/modem_database.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Offsets and widths of the record.
struct Slot {
    size_t offset, width;
};
// Each width includes one byte that Put never fills, so a stored string always ends in a NUL
// inside its slot. For example, NameSlot spans bytes 0-60 and holds at most 60 characters. The
// slots follow one another up to byte 333.
constexpr Slot NameSlot{0, 61}, InitSlot{71, 61}, PrefixSlot{132, 32}, PostfixSlot{164, 32},
    HangupSlot{196, 32}, ConnectSlot{228, 11}, ErrorSlot{323, 11};
constexpr Slot NoConnectSlots[4] = {{239, 21}, {260, 21}, {281, 21}, {302, 21}};
// The integers fill the gap at bytes 61-70 between the name and init slots. The two text lengths
// take the last eight bytes, 334-341, of the 342-byte record.
enum : size_t { SpeedAt = 61, XonAt = 65, RtsAt = 67, LockedAt = 69, Text1At = 334, Text2At = 338 };

void Put(std::vector<uint8_t> &rec, Slot slot, const std::string &text)
{
    // Copies at most width-1 bytes and relies on the zero-filled record for the terminator; longer
    // text is cut without notice.
    const size_t n = std::min(text.size(), slot.width - 1);
    std::memcpy(&rec[slot.offset], text.data(), n);
}

std::string Get(const uint8_t *rec, Slot slot)
{
    const char *p = reinterpret_cast<const char *>(rec + slot.offset);
    // strnlen stops at width-1, so a slot with no NUL byte still yields at most that many
    // characters.
    return std::string(p, strnlen(p, slot.width - 1));
}

void PutLe(std::vector<uint8_t> &rec, size_t at, uint32_t v, int bytes)
{
    // Little-endian on any host: a speed of 2400 (0x960) is stored as 60 09 00 00.
    for (int i = 0; i < bytes; i++)
        rec[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe(const uint8_t *rec, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= static_cast<uint32_t>(rec[at + i]) << (8 * i);
    return v;
}

std::string Trim(const std::string &s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string Unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
            out += s[i + 1] == 'n' ? '\n' : '\\';
            i++;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeModemEntry(const ModemEntry &e)
{
    std::vector<uint8_t> rec(ModemRecordSize, 0);
    Put(rec, NameSlot, e.name);
    // Negative values are stored as their two's-complement bits, and the casts in DecodeModemFile
    // read them back.
    PutLe(rec, SpeedAt, static_cast<uint32_t>(e.speed), 4);
    PutLe(rec, XonAt, static_cast<uint16_t>(e.xonXoff), 2);
    PutLe(rec, RtsAt, static_cast<uint16_t>(e.rtsCts), 2);
    PutLe(rec, LockedAt, static_cast<uint16_t>(e.lockedPort), 2);
    Put(rec, InitSlot, e.init);
    Put(rec, PrefixSlot, e.dialPrefix);
    Put(rec, PostfixSlot, e.dialPostfix);
    Put(rec, HangupSlot, e.hangup);
    Put(rec, ConnectSlot, e.connect);
    for (int i = 0; i < 4; i++)
        Put(rec, NoConnectSlots[i], e.noConnect[i]);
    Put(rec, ErrorSlot, e.error);
    // The texts are cut to ModemTextMax so that their stored lengths pass the decoder's check.
    // They follow the fixed block in this order.
    const std::string t1 = e.permanentInit.substr(0, ModemTextMax);
    const std::string t2 = e.notes.substr(0, ModemTextMax);
    PutLe(rec, Text1At, static_cast<uint32_t>(t1.size()), 4);
    PutLe(rec, Text2At, static_cast<uint32_t>(t2.size()), 4);
    rec.insert(rec.end(), t1.begin(), t1.end());
    rec.insert(rec.end(), t2.begin(), t2.end());
    return rec;
}

int DecodeModemFile(const uint8_t *data, size_t size, std::vector<ModemEntry> &entries,
                    std::string &error)
{
    size_t at = 0;
    while (at < size) {
        if (size - at < ModemRecordSize) {
            error = "VR.MDM ends inside entry " + std::to_string(entries.size() + 1);
            return -1;
        }
        const uint8_t *rec = data + at;
        const uint32_t l1 = GetLe(rec, Text1At, 4), l2 = GetLe(rec, Text2At, 4);
        // Each length is checked against ModemTextMax before the two are added, so the size_t sum
        // cannot overflow. The sum is then checked against the bytes left after the block, so the
        // texts never run past the end.
        if (l1 > ModemTextMax || l2 > ModemTextMax || size - at - ModemRecordSize < size_t(l1) + l2) {
            error = "VR.MDM entry " + std::to_string(entries.size() + 1) + " has a bad text length";
            return -1;
        }
        ModemEntry e;
        e.name = Get(rec, NameSlot);
        e.speed = static_cast<int32_t>(GetLe(rec, SpeedAt, 4));
        e.xonXoff = static_cast<int16_t>(GetLe(rec, XonAt, 2));
        e.rtsCts = static_cast<int16_t>(GetLe(rec, RtsAt, 2));
        e.lockedPort = static_cast<int16_t>(GetLe(rec, LockedAt, 2));
        e.init = Get(rec, InitSlot);
        e.dialPrefix = Get(rec, PrefixSlot);
        e.dialPostfix = Get(rec, PostfixSlot);
        e.hangup = Get(rec, HangupSlot);
        e.connect = Get(rec, ConnectSlot);
        for (int i = 0; i < 4; i++)
            e.noConnect[i] = Get(rec, NoConnectSlots[i]);
        e.error = Get(rec, ErrorSlot);
        const char *texts = reinterpret_cast<const char *>(rec + ModemRecordSize);
        e.permanentInit.assign(texts, l1);
        e.notes.assign(texts + l1, l2);
        entries.push_back(std::move(e));
        // The next record begins right after this one's texts.
        at += ModemRecordSize + l1 + l2;
    }
    return 0;
}

int ReadModemFile(const std::string &path, std::vector<ModemEntry> &entries, std::string &error)
{
    // The whole file is read into memory before decoding, with no size limit.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return -1;
    }
    std::stringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    return DecodeModemFile(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), entries,
                           error);
}

int ParseModemSource(const std::string &text, std::vector<ModemEntry> &entries, std::string &error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    ModemEntry *e = nullptr;
    auto fail = [&](const std::string &why) {
        error = "line " + std::to_string(number) + ": " + why;
        return -1;
    };
    while (std::getline(in, line)) {
        number++;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        // A header line adds a new entry. e is set again after every emplace_back, because growing
        // the vector may move the earlier entries.
        if (t.front() == '[' && t.back() == ']') {
            entries.emplace_back();
            e = &entries.back();
            e->name = t.substr(1, t.size() - 2);
            if (e->name.size() > NameSlot.width - 1)
                return fail("name longer than 60 characters");
            continue;
        }
        const size_t eq = t.find('=');
        // A key line before any header has no entry to fill.
        if (eq == std::string::npos || !e)
            return fail("expected [name] or key = value");
        const std::string key = Trim(t.substr(0, eq));
        const std::string value = Unescape(Trim(t.substr(eq + 1)));
        struct Text { const char *key; std::string *field; size_t max; };
        // Rebuilt for each line because the field pointers refer to the current entry. Each limit
        // is its slot width less one.
        const Text texts[] = {
            {"init", &e->init, 60},         {"prefix", &e->dialPrefix, 31},
            {"postfix", &e->dialPostfix, 31}, {"hangup", &e->hangup, 31},
            {"connect", &e->connect, 10},   {"noconnect1", &e->noConnect[0], 20},
            {"noconnect2", &e->noConnect[1], 20}, {"noconnect3", &e->noConnect[2], 20},
            {"noconnect4", &e->noConnect[3], 20}, {"error", &e->error, 10},
            {"permanent", &e->permanentInit, ModemTextMax}, {"notes", &e->notes, ModemTextMax},
        };
        bool known = false;
        for (const Text &x : texts) {
            if (key != x.key)
                continue;
            if (value.size() > x.max)
                return fail(key + " longer than " + std::to_string(x.max) + " characters");
            *x.field = value;
            known = true;
        }
        if (known)
            continue;
        // Every key not found in the text table needs an integer value. The value is checked
        // before the key name, so an unknown key with a value that is not a number reports "needs
        // a number".
        char *end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0')
            return fail(key + " needs a number");
        if (key == "speed")
            e->speed = static_cast<int32_t>(n);
        else if (key == "xonxoff")
            e->xonXoff = static_cast<int16_t>(n);
        else if (key == "rtscts")
            e->rtsCts = static_cast<int16_t>(n);
        else if (key == "locked")
            e->lockedPort = static_cast<int16_t>(n);
        else
            return fail("unknown key " + key);
    }
    // Checked only after every line has been read. The count includes any entries the vector
    // already held when the function was called.
    if (entries.size() > ModemListMax)
        return fail("more than 150 modems");
    return 0;
}
