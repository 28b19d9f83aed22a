// Writing the known-hosts file: a trusted host's line is added to a copy that replaces the
// file in one step, so a crash never leaves half a file, and the file is the user's alone.
#pragma once
#include <string>

// Adds line (one known_hosts entry, without a line end) to the file at path, making the file
// (and its folder, user-only) when missing. "" or what went wrong.
std::string AddKnownHost(const std::string &path, const std::string &line);
