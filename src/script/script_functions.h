// The 26 script functions, in the order they are registered with the interpreter, and the
// script state that lasts from one script to the next.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#define INCL_REXXSAA
#include <rexxsaa.h>

struct ScriptFunction {
    const char *name;
    RexxFunctionHandler *handler;
};

const std::vector<ScriptFunction> &ScriptFunctionList();

struct ScriptStateSet {
    std::atomic<int> timeout{60};    // seconds; 0 waits without limit
    std::atomic<int> echoBack{0};
    std::atomic<int> localOnly{0};
    std::atomic<int> dialerNumber{1};
};
extern ScriptStateSet ScriptState;

// "^^" becomes "^", "^c" the control character toupper(c) - 64; the rest stays.
std::string ExpandCarets(const std::string &text);

// Sends text as a script does: "^letter" sends the control character, "^~" pauses 500 ms.
void ScriptSend(const std::string &text);

// The usual leading-digit conversion: optional sign, then digits; none give 0.
long LeadingNumber(const std::string &text);
