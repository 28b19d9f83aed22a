// What a call tells the remote host about the terminal (telnet TTYPE, an SSH pty request):
// names the host's terminal descriptions know and our emulation draws right.
#pragma once
#include <string>
#include <vector>

// The names for an emulation (0 TTY, 1 ANSI, 2 Quorix, 3 VT-100), most capable first.
std::vector<std::string> TerminalTypesFor(int emulation);

// The one name an SSH pty request or an RLogin start message carries: the most capable, in
// the lower case of terminfo names ("vt102", "ansi").
std::string LoginTerminalType(int emulation);
