// The values the setup menus allow for each numeric field of the configuration. A file
// written by another program, or damaged, can hold anything in these words; the program
// must not, for example, pause 24 seconds per character because Pacing reads 23906.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_record.h"

struct FieldRange {
    const char *name;      // the field's name, as told to the user
    int16_t ConfigRecord::*word;   // the 16-bit field, or null for Speed
    long low, high;
};

// Every numeric field an item of the setup menus edits, with its allowed values.
const std::vector<FieldRange> &ConfigRanges();

// The range of one field (looked up by the address of its member); null when unchecked.
const FieldRange *RangeOfWord(int16_t ConfigRecord::*word);
const FieldRange &SpeedRange();

// Gives every field outside its range the value of `defaults`; returns the names of the
// fields reset, in table order.
std::vector<std::string> MendConfigRanges(ConfigRecord &cfg, const ConfigRecord &defaults);

// "Pacing, Speed" for a message line.
std::string JoinNames(const std::vector<std::string> &names);
