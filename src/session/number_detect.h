// Phone numbers offered by a remote system in a line ":::>NAME <#>NUMBER", which the user may
// add to the dialing directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One link of the receive hook chain: watches every received character, returns it unchanged.
int DetectNumber(int c);
// The same over a run of characters without CR or LF, which only fills the line.
void DetectNumberRun(const uint8_t *chars, size_t n);
// Forgets a partly received line.
void ResetNumberDetector();

// Name and number of a received line (without its line end); false when it offers none.
bool ParseOfferedNumber(const std::string &line, std::string &name, std::string &number);

// Asks whether to add the entry and adds it (opening the entry editor on it) on Y.
void OfferNumber(const char *name, const char *number);

// The entry editor of the dialing-directory screen (tests replace it).
extern void (*EditPhoneEntry)(int index);
