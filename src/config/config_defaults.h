// The values a new configuration receives.
#pragma once
#include "config/config_record.h"

// The colour schemes of the first-run dialog, in the order it offers them.
enum ColorScheme { CoolCyan = 0, MoronicMonochrome = 1, BigBlue = 2, NeatoNeon = 3 };

// Sets the twelve colours of a scheme; other values of `scheme` mean CoolCyan.
void ApplyColorScheme(ConfigRecord &cfg, int scheme);

// Twenty free rows: strings empty, hot key 0, prompt flag 1.
void EmptyProtocolTable(ConfigRecord &cfg);

// Modem strings for a modem without a database entry; the hang-up string is always set.
void SetPlainModemStrings(ConfigRecord &cfg);

// Every field at its default: an 80 x 25 console, COM2 at 2400 bps, no modem entry, the
// given colours and an empty protocol table. Reserved areas are zero except the reserved
// word that new configurations store as 1.
void SetConfigDefaults(ConfigRecord &cfg, int scheme = CoolCyan);
