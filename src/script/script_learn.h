// Script learning: the user's dialogue with the remote side written down as a script that
// replays it.
#pragma once
#include <string>

bool LearningOn();

// Creates (or truncates) the learn file and writes its header: 0, or -1 when it cannot be
// created.
int LearnStart(const char *path);

// Writes the closing line and closes the file.
void LearnStop();

// Receive hook: collects received characters while the user is not typing.
int LearnReceived(int c);

// Key hook: after the keyboard loop handled a key.
void LearnKey(int key);

// How one step's text is written: control characters as "^" + (c + 64), every "^" doubled.
std::string LearnEscape(const std::string &text);
