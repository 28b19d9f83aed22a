// The plain-text transfers: capture of received text into a file, and sending a file as it is
// (ASCII) or reflowed for a message editor on the remote side.
#pragma once
#include <cstdio>
#include <string>

// Until a key or a received Ctrl-Z: received bytes are shown and written to path.
void AsciiDownload(const char *path);
// Sends the file at path; message: lines broken at 70 characters, empty lines given a blank.
void AsciiUpload(const char *path, bool message);

// The bytes a message upload sends for the file's bytes (0x0B is dropped).
std::string MessageBytes(const std::string &file);
