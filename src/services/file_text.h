// Text of screen cells on its way into a file written for the user.
#pragma once
#include <cstddef>
#include <string>

// UTF-8 when the locale is UTF-8 and VR.INI does not ask for CP437, else the bytes as they are.
std::string FileText(const char *cells, size_t n);
std::string FileText(const std::string &cells);
