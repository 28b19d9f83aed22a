// Where the program's named pipes live on this system.
#pragma once
#include <string>

// The per-user directory that holds the pipes: $XDG_RUNTIME_DIR/vantorel, or
// /tmp/vantorel-$UID when there is no usable runtime directory.
std::string PipeDirectory();

// Creates PipeDirectory() with mode 0700 when missing and checks that it belongs to this user
// and that nobody else can reach into it. 0 when it is fit to hold sockets, -1 otherwise.
int EnsurePipeDirectory();

// Maps a pipe name to the path of its Unix-domain socket:
//   "\PIPE\NAME" (any case, also "\\SERVER\PIPE\NAME") -> PipeDirectory()/NAME
//   "/an/absolute/path"                                  -> used as it is
//   "NAME"                                               -> PipeDirectory()/NAME
// Separators inside NAME become '_' so a name can never leave the directory.
// Returns "" for an empty or unusable name.
std::string PipePath(const char *pipeName);

// The name the user logged in with: $USER or $LOGNAME, else the password database's entry for
// our user id; "" when none is known.
std::string UserLoginName();
