// The dialer: works through the marked phone-book entries until one answers.
#pragma once
#include <cstdint>

// Dials the marked entries from startIndex on, in book order and round again, until one of
// them connects or the user stops. pageRows is the phone-book page height (10 or 30); the
// dialer's box sits below the list. 1 after a connection, else 0.
int DialMarked(int startIndex, int pageRows);

// Sends a modem string in caret notation, pausing Pacing ms after each character.
void SendModemString(const char *text);

// Upper-cases number in place and sends it, the letters A-J sending their dialing codes.
void SendNumber(char *number);

// The entry the dialer last connected to (0-based), -1 before any connection.
extern int DialerConnectedEntry;

// How the last attempt of the last run ended ("None" before any attempt).
extern char DialerLastMessage[80];
