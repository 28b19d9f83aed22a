// The keyboard customisation screens: the macro editor with its macro list, the keyboard
// menu and the translate-table editor.
#pragma once
#include <cstdio>

// "MACROCONFIG": saves the macros, lets the user pick the macro file, then binds texts to
// the keys pressed; the help file is made again at the end.
void MacroEditor();

// The macro list: the print entry, then one editable entry per macro.
void MacroList();

// "Vantorel Macro List ..." for the macros in the table, as printed.
void WriteMacroList(FILE *out, int month, int day, int year);

// "KEYCONFIG" and "XLATETABLES": macros, input table or output table.
void KeyboardMenu();

// The editor of TRANSLATE_INPUT or TRANSLATE_OUTPUT; the table is saved when it closes.
void TranslateEditor(int which);

// The characters of a half of a table as the editor shows them (8 columns of 16), for the
// low half (false) or the high half, in the number view or the character view.
void DrawTranslateHalf(int which, bool high, bool characters);
