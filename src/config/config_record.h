// The whole persistent configuration: seven blocks kept in memory as one flat record and
// stored back to back as "VR.CFG". The file layout lives in config_codec.cpp, not here:
// this struct is ordinary C++ and its member order and padding mean nothing on disk.
#pragma once
#include <cstddef>
#include <cstdint>

// One row of the transfer-protocol table (329 bytes on disk).
struct ProtocolEntry {
    char Name[21];              // empty name marks a free row
    char HotKey;                // letter selecting the row
    int16_t PromptFlag;         // 1: ask for a file name before receiving
    char AutoReceive[61];       // text in a received line that starts this row's receive
    char ReceiveCommand1[61];   // built-in marker ("@ZMODEM") or command template
    char ReceiveCommand2[61];
    char SendCommand1[61];
    char SendCommand2[61];
};

inline constexpr size_t ProtocolRows = 20;

struct ConfigRecord {
    // Block 1, ScreenInfo: console state when the configuration was made.
    uint8_t WinLeft, WinTop, WinRight, WinBottom;
    uint8_t TextAttr, NormAttr, VideoMode;
    uint8_t ScreenHeight, ScreenWidth;
    uint8_t CursorX, CursorY;

    // Block 2, ColorSet: colours 0-15.
    int16_t TerminalFg, TerminalBg;
    int16_t MessageFg;
    int16_t MenuTextFg, MenuBg;
    int16_t MenuSecondaryFg;
    int16_t MenuBorderFg, MenuBorderBg;
    int16_t MenuHighlightFg, MenuHighlightBg;
    uint8_t ColorReserved1[14];
    int16_t StatusFg, StatusBg;
    uint8_t ColorReserved2[128];

    // Block 3, ScreenLayout.
    int16_t StatusRow;
    int16_t StatusClock;
    int16_t StatusOnlineTimer;
    int16_t StatusPortInfo;
    int16_t ScreenRows;
    int16_t ExtendedRows;
    int16_t StatusLine;

    // Block 4, PortSettings.
    int16_t Port;               // 1-8 COM1-COM8, 9 the named pipe
    int16_t NetworkType;
    int32_t Speed;
    int16_t LockedPort;
    int16_t DataBits;
    int16_t Parity;             // 0 none, 1 even, 2 odd
    int16_t StopBits;
    int16_t PortAddress[8];
    int16_t PortIrq[8];
    int16_t RtsCts;
    char PipeName[128];

    // Block 5, GeneralSettings.
    char EditorCommand[61];
    char PhoneFile[61];
    char UploadDir[61];
    char DownloadDir[61];
    char ProtocolDir[61];
    char MacroFile[61];
    char XlateFile[61];
    int16_t Emulation;          // 0 TTY, 1 ANSI, 2 Quorix, 3 VT-100
    int16_t LogEnabled;
    char LogFile[61];
    char CaptureFile[61];
    char ScrollSaveFile[61];
    char PhoneSaveFile[61];
    char DumpFile[61];
    int16_t Echo;
    int16_t LineFeeds;
    int16_t XonXoff;
    int16_t BiosVideo;
    int16_t ScrollBack;
    int16_t ConnectTimeout;
    int16_t RedialDelay;
    int16_t Pacing;
    int16_t Doorway;
    int16_t DefaultProtocol;    // 1-based row of ProtocolTable
    int16_t NormalCursor;
    int16_t BackspaceIsDel;
    int16_t GeneralReserved1;   // never consulted; written back as read
    char QuotePrefix[11];
    int16_t IgnoreCarrier;
    int16_t GeneralReserved2;   // never consulted; written back as read
    int16_t DialerOnStartup;
    int16_t Music;
    int16_t ConnectPopup;
    uint8_t GeneralReserved3[500];

    // Block 6, ModemStrings (caret notation).
    char ModemInit[61];
    char DialPrefix[61];
    char DialPostfix[61];
    char ModemHangup[61];
    char ConnectString[61];
    char NoConnect1[61];
    char NoConnect2[61];
    char NoConnect3[61];
    char NoConnect4[61];
    char ModemErrorString[61];
    uint8_t ModemReserved[512];

    // Block 7, ProtocolTable.
    ProtocolEntry ProtocolTable[ProtocolRows];
};

// The live configuration, shared by every thread and changed only from the keyboard thread.
extern ConfigRecord Config;
