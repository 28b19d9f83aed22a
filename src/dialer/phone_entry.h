// One dialing-directory record and its 218-byte file form.
#pragma once
#include <cstddef>
#include <cstdint>

struct PhoneEntry {
    char Name[31];
    char Number[41];            // A-J stand for dialing codes
    int32_t EntrySpeed;
    uint8_t EntryDataBits;
    uint8_t EntryParity;        // 0 none, 1 even, 2 odd
    uint8_t EntryStopBits;
    char Password[31];
    char ScriptFile[31];
    uint8_t Duplex;             // 0 full, 1 half (local echo)
    char LastCall[9];           // "mm/dd/yy"
    uint8_t Reserved;           // cleared whenever the entry is edited
    uint16_t TotalCalls;
    char EntryEmulation;        // first letter of an emulation name
    char EntryProtocol;         // hot key of a protocol row
    uint8_t Modified;           // 1: written back at the next save
    char InfoFile[61];
};

enum : size_t {
    PE_NAME = 0,
    PE_NUMBER = 31,
    PE_SPEED = 72,
    PE_DATA_BITS = 76,
    PE_PARITY = 77,
    PE_STOP_BITS = 78,
    PE_PASSWORD = 79,
    PE_SCRIPT = 110,
    PE_DUPLEX = 141,
    PE_LAST_CALL = 142,
    PE_RESERVED = 151,
    PE_TOTAL_CALLS = 152,
    PE_EMULATION = 154,
    PE_PROTOCOL = 155,
    PE_MODIFIED = 156,
    PE_INFO = 157,
    PE_SIZE = 218,
};

void EncodePhoneEntry(const PhoneEntry &e, uint8_t *out);
void DecodePhoneEntry(PhoneEntry &e, const uint8_t *in);

// Free entries have neither a name nor a number.
bool EntryIsFree(const PhoneEntry &e);
