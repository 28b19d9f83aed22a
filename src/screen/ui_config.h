// The configuration fields the windows, status line and session commands read.
// Until the configuration record is in the tree, a stand-in with the same field names is used.
#pragma once

#if __has_include("config/config_record.h")
#include "config/config_record.h"
#else
#define VR_UI_CONFIG_STANDIN 1
#include <cstdint>

struct ConfigRecord {
    int16_t TerminalFg, TerminalBg, MessageFg, MenuTextFg, MenuBg, MenuSecondaryFg;
    int16_t MenuBorderFg, MenuBorderBg, MenuHighlightFg, MenuHighlightBg, StatusFg, StatusBg;
    int16_t StatusRow, StatusClock, StatusOnlineTimer, StatusPortInfo, ScreenRows, ExtendedRows,
        StatusLine;
    int16_t Port;
    int32_t Speed;
    int16_t DataBits, Parity, StopBits, RtsCts;
    char EditorCommand[61];
    char PhoneFile[61];
    int16_t Emulation, LogEnabled;
    char LogFile[61];
    char DumpFile[61];
    int16_t Echo, LineFeeds, XonXoff, BiosVideo, Doorway, NormalCursor;
};
extern ConfigRecord Config;
#endif
