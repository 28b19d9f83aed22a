// Where listings and screen dumps go: "PRN" and "LPT1"-"LPT3" go to the print spooler, other
// names are files.
#pragma once
#include <cstdio>

struct PrintTarget {
    FILE *stream;
    bool spooler;
};
// False (stream null) when the target cannot be opened, or the spooler (lp) is not installed.
bool OpenPrintTarget(const char *name, PrintTarget &target);
void ClosePrintTarget(PrintTarget &target);
