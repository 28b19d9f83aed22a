// The modem lines of a server behind a named pipe. A pipe has no wires for carrier, so a
// server that is a modem (vrmodem) publishes its output lines in a small file beside its
// socket, "<socket>.lines"; the client of the pipe reads it when it asks for the modem status.
// A server that publishes nothing leaves the pipe's own rule: carrier while connected.
#pragma once
#include <string>

// "<socketPath>.lines".
std::string ModemLinesPath(const std::string &socketPath);

// Writes the MODEM_* bits (serial.h) for the server at socketPath. 0, or -1 with errno.
int PublishModemLines(const std::string &socketPath, int modemBits);

// Removes the file, as a server does when it ends.
void WithdrawModemLines(const std::string &socketPath);

// The MODEM_* bits published for socketPath, or -1 when nothing is published there.
int ReadModemLines(const std::string &socketPath);
