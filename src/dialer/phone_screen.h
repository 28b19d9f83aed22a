// The phone-book screen: a page of entries, the commands box, the current entry's settings,
// and the dialer's box below while dialing.
#pragma once

// Opens the screen ("DIALER" command, dialer on start-up). With a mark list (the script's
// dial function) it marks from the list, dials at once and returns. 1 when a call connected,
// 0 otherwise, -1 when no phone book could be loaded.
int PhoneBookScreen(const char *markList = nullptr);

// Rows of the entry list: 10 on screens of up to 25 rows, else 30.
int PhoneScreenPageRows();

// Used by the dialer while it runs inside the screen.
void PhoneScreenShowEntry(int index);   // the page holding index, index highlighted
void PhoneScreenShowMarked();           // the marked count in the frame
void PhoneScreenDrawCommands();
void PhoneScreenClearCommands();

// Drawing, also used by the screen's commands.
void PhoneScreenDrawAll();
void PhoneScreenDrawList(int highlight);
