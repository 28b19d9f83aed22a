/*
 * Converts one PhoneEntry to and from its PE_SIZE-byte record field by field at the PE_ offsets,
 * using the byte codec's slot and integer helpers. The static_asserts tie each offset to the end
 * of the field before it, so the record has no gaps, and changing an array size fails to compile
 * until the offsets are updated to match. The two functions must stay mirror images, because a
 * save writes back whatever a load read.
 */
#include "dialer/phone_entry.h"

#include "config/byte_codec.h"

static_assert(PE_NUMBER == PE_NAME + sizeof(PhoneEntry::Name));
static_assert(PE_SPEED == PE_NUMBER + sizeof(PhoneEntry::Number));
static_assert(PE_DATA_BITS == PE_SPEED + 4 && PE_PARITY == PE_DATA_BITS + 1 &&
              PE_STOP_BITS == PE_PARITY + 1 && PE_PASSWORD == PE_STOP_BITS + 1);
static_assert(PE_SCRIPT == PE_PASSWORD + sizeof(PhoneEntry::Password));
static_assert(PE_DUPLEX == PE_SCRIPT + sizeof(PhoneEntry::ScriptFile));
static_assert(PE_LAST_CALL == PE_DUPLEX + 1);
static_assert(PE_RESERVED == PE_LAST_CALL + sizeof(PhoneEntry::LastCall));
static_assert(PE_TOTAL_CALLS == PE_RESERVED + 1 && PE_EMULATION == PE_TOTAL_CALLS + 2 &&
              PE_PROTOCOL == PE_EMULATION + 1 && PE_MODIFIED == PE_PROTOCOL + 1 &&
              PE_INFO == PE_MODIFIED + 1);
static_assert(PE_SIZE == PE_INFO + sizeof(PhoneEntry::InfoFile));

void EncodePhoneEntry(const PhoneEntry &e, uint8_t *out)
{
    PutSlot(out + PE_NAME, e.Name, sizeof e.Name);
    PutSlot(out + PE_NUMBER, e.Number, sizeof e.Number);
    PutI32(out + PE_SPEED, e.EntrySpeed);
    out[PE_DATA_BITS] = e.EntryDataBits;
    out[PE_PARITY] = e.EntryParity;
    out[PE_STOP_BITS] = e.EntryStopBits;
    PutSlot(out + PE_PASSWORD, e.Password, sizeof e.Password);
    PutSlot(out + PE_SCRIPT, e.ScriptFile, sizeof e.ScriptFile);
    out[PE_DUPLEX] = e.Duplex;
    PutSlot(out + PE_LAST_CALL, e.LastCall, sizeof e.LastCall);
    out[PE_RESERVED] = e.Reserved;
    // The cast to int16_t and the cast back in DecodePhoneEntry keep all 16 bits, so a count such
    // as 40000 survives the round trip.
    PutI16(out + PE_TOTAL_CALLS, static_cast<int16_t>(e.TotalCalls));
    out[PE_EMULATION] = static_cast<uint8_t>(e.EntryEmulation);
    out[PE_PROTOCOL] = static_cast<uint8_t>(e.EntryProtocol);
    // The flag goes into the record as it is; code that writes files zeroes this byte where flags
    // may be set.
    out[PE_MODIFIED] = e.Modified;
    PutSlot(out + PE_INFO, e.InfoFile, sizeof e.InfoFile);
}

void DecodePhoneEntry(PhoneEntry &e, const uint8_t *in)
{
    GetSlot(e.Name, in + PE_NAME, sizeof e.Name);
    GetSlot(e.Number, in + PE_NUMBER, sizeof e.Number);
    e.EntrySpeed = GetI32(in + PE_SPEED);
    e.EntryDataBits = in[PE_DATA_BITS];
    e.EntryParity = in[PE_PARITY];
    e.EntryStopBits = in[PE_STOP_BITS];
    GetSlot(e.Password, in + PE_PASSWORD, sizeof e.Password);
    GetSlot(e.ScriptFile, in + PE_SCRIPT, sizeof e.ScriptFile);
    e.Duplex = in[PE_DUPLEX];
    GetSlot(e.LastCall, in + PE_LAST_CALL, sizeof e.LastCall);
    e.Reserved = in[PE_RESERVED];
    e.TotalCalls = static_cast<uint16_t>(GetI16(in + PE_TOTAL_CALLS));
    e.EntryEmulation = static_cast<char>(in[PE_EMULATION]);
    e.EntryProtocol = static_cast<char>(in[PE_PROTOCOL]);
    e.Modified = in[PE_MODIFIED];
    GetSlot(e.InfoFile, in + PE_INFO, sizeof e.InfoFile);
}

bool EntryIsFree(const PhoneEntry &e)
{
    // Only the first character of Name and Number is checked, so an entry holding only other
    // fields still counts as free.
    return e.Name[0] == 0 && e.Number[0] == 0;
}
