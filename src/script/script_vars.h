// The variables scripts set and read with "SetVR" and "GetVR".
#pragma once
#include <string>

// Sets a variable; false with a message in `refusal` when the value is out of range.
// Unknown names change nothing.
bool SetScriptVariable(const std::string &name, const std::string &value, const std::string *third,
                       std::string &refusal);

// The value as text; "" for a name that is none of the variables.
std::string GetScriptVariable(const std::string &name);
