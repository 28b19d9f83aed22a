// What the progress window makes of the bytes read from the progress pipe: the reader's state,
// and the messages it posts to the dialog. No windows and no pipe here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The messages posted to XferDlgProc.
enum XferMsg {
    XM_PERCENT = 1,  // percent: slider arm position
    XM_NAME = 2,     // text of 102
    XM_BYTES = 3,    // text of 104
    XM_TIME = 4,     // text of 103
    XM_ERROR = 5,    // text of 105
    XM_TITLE = 6,    // window title
    XM_CLEAR = 7,    // every field emptied
};

struct XferPost {
    int msg = 0;
    int percent = 0;
    std::string text;
    bool operator==(const XferPost &) const = default;
};

// Change bits of XferReader::Update.
enum : unsigned {
    UPD_NAME = 2, UPD_SIZE = 4, UPD_BYTES = 8, UPD_RATE = 16, UPD_TIME = 32, UPD_ERROR = 64,
    UPD_ALL = 0xFF,
};

constexpr size_t XFER_TEXT_FIELD = 81;
constexpr const char *XFER_TITLE = "Vantorel 2.1 File Transfer";

struct XferReader {
    std::string File_Name, File_Error;
    int32_t File_Size = 0, File_BytesXfered = 0, File_CPS = 0, File_Time1 = 0, File_Time2 = 0;
    unsigned Update = 0;
    int Percent = 0;  // the last percentage shown; survives a reconnection
};

// Fresh state for a new connection: texts empty, numbers 0, nothing to show.
void XferReaderReset(XferReader &r);

// Takes the messages out of pending (the bytes read so far and not yet used) and appends to out
// what the dialog must be told. A message is taken only while 3 or more bytes wait, and only
// once all of it has arrived; the changes are shown when fewer than 3 bytes are left.
void XferTakeBytes(XferReader &r, std::string &pending, std::vector<XferPost> &out);
