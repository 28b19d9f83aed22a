// Marking phone-book entries from a typed list: "1..5,Smith, 12".
#pragma once
#include <string>
#include <vector>

struct MarkItem {
    bool isText;
    std::string text;  // upper-cased, for text items
    int from, to;      // 1-based range, for number items
};

// Items separated by commas, blanks before an item skipped. An item that starts with a letter
// is text up to the next comma; one that starts with a digit is a number n, or a range n..m
// (any number of full stops); anything else is ignored. Ranges outside 1-200 or backwards
// are dropped here.
std::vector<MarkItem> ParseMarkList(const char *text);

// Marks the entries the list names: text items mark (1) every entry whose name contains the
// text, number items mark their entries; then every marked entry whose script file is set
// and missing gets mark 2.
void ApplyMarkList(const char *text);

// The "Multiple Mark" window: with text, marks from it at once; without, asks for the list.
void MultipleMark(const char *text);

// The mark a newly marked entry gets: 2 when its script is named but does not exist yet.
int NewMarkFor(int index);
