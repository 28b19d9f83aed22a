// What happens when a dialled entry answers.
#pragma once

struct DialerBox;

// Applies the entry's settings to the line and the session, records the call, leaves the
// entry's script to run (or starts learning it) and unmarks the entry. line is the modem's
// CONNECT message, upper-cased.
void DialerConnect(int index, const char *line, DialerBox &box);

// Today's date as the phone book keeps it: "%02d/%02d/%02d", month, day, year.
void DialerToday(char *out, int size);
