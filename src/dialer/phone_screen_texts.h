// Status and help lines of the dialer and the phone-book screen (code page 437).
#pragma once

// Whole status rows.
inline constexpr const char StatusCountdown[] = "\xB1" " [+/-] increase/decrease time \xB1" " [U]nmark \xB1" " <Space>skip/cycle \xB1" " <ESC>stop dial \xB1";
// The dialer's status row while it waits between numbers; ESC is the only key it names.
inline constexpr const char StatusPausing[] = "\xB1" " Pausing before dialing the next number \xB1" " ESC to quit dialing                 \xB1";
// The phone-book screen's status row, set at the end of PhoneScreenDrawAll.
inline constexpr const char StatusPhoneScreen[] = "\xB1" " Arrows \xB1" " PgDn \xB1" " PgUp \xB1" " Home \xB1" " End \xB1" " Use commands above  \xB1" " ESC to exit dialer \xB1";
inline constexpr const char StatusLoading[] = "\xB1" " Loading Dialing Directory...                                                 \xB1";
// Shown by LoadOtherBook while it prompts for the new directory name.
inline constexpr const char StatusEditDirectory[] = "\xB1" " Edit directory name                                            \xB1" " ESC to exit \xB1";
// The prompt row for marking several entries at once: numbers or text, separated by commas.
inline constexpr const char StatusMultipleMark[] = "\xB1" " Enter numbers or text to mark separated by a comma             \xB1" " ESC to exit \xB1";
// SortMenu shows this row just before the sort runs.
inline constexpr const char StatusSorting[] = "\xB1" " Sorting dialing directory... please wait                                    \xB1";
// EraseMarked sets this row once, before its questions. AskYesNo then waits for Y or N, treating a
// zero key code as No.
inline constexpr const char StatusErase[] = "\xB1" " WARNING: about to erase entry! Do you really want to do this? Press Y or N  \xB1";
// CompressBook's row while blank entries are removed.
inline constexpr const char StatusCompress[] = "\xB1" " Compressing dialing directory... please wait                                \xB1";
// Shown by PrintBook while the device prompt is open; that prompt starts at "PRN".
inline constexpr const char StatusPrintTarget[] = "\xB1" " Print to what device or file?                          \xB1" " ESC to abort print \xB1";
// Stays up during WriteBookList, which stops at the first key pressed.
inline constexpr const char StatusPrinting[] = "\xB1" " Printing directory list... press any key to stop                            \xB1";

// Help rows for the protocol and emulation choices; the Edit variant has no ESC item.
inline constexpr const char HelpProtocolChoice[] = "\xB1" " ESC=Quit \xB1" " ARROWS=move \xB1" " ENTER=Select default protocol                       ";
inline constexpr const char HelpEmulationChoice[] = "\xB1" " ESC=last menu \xB1" " ARROWS=move \xB1" " ENTER=Select emulation";
inline constexpr const char HelpEmulationChoiceEdit[] = "ARROWS=move \xB1" " ENTER=Select emulation";

// Help lines for menus: the row's first 79 cells (the menu adds the closing shade).
inline const char *const SortHelp[] = {
    "\xB1" "ARROWS=move \xB1" " ENTER=Sort by system name --  sort A through Z \xB1" " ESC=don't sort ",
    "\xB1" "ARROWS=move \xB1" " ENTER=Sort by system name --  sort Z through A \xB1" " ESC=don't sort ",
    "\xB1" "ARROWS=move \xB1" " ENTER=Sort by total calls--highest to lowest   \xB1" " ESC=don't sort ",
};
// Row 0 is for the list of codes and row 1 for editing one code. The comma note repeats the
// phone-number help.
inline const char *const DialCodeHelp[] = {
    "\xB1" "ARROWS=move \xB1" " ENTER=Edit dialing code                        \xB1" " ESC=save codes ",
    "\xB1" "ARROWS=move \xB1" " Edit the dialing code \xB1" " use a comma for a 1/2 second delay      ",
};
// Fourteen rows, one for each entry-editor field named: name, number, speed, parity, data bits,
// stop bits, duplex, script, password, protocol, emulation, information file, last call date and
// total calls.
inline const char *const EntryEditHelp[] = {
    "\xB1" "ARROWS=move \xB1" " Edit the name                                                   ",
    "\xB1" "ARROWS=move \xB1" " Edit the phone number \xB1" " use a comma for a 1/2 second delay      ",
    "\xB1" "ARROWS=move \xB1" " Edit the speed (300,1200,2400,4800 - 115200)                    ",
    "\xB1" "ARROWS=move \xB1" " Edit the parity N=None, O=Odd, E=Even                           ",
    "\xB1" "ARROWS=move \xB1" " Edit the data bits, either 7 or 8                               ",
    "\xB1" "ARROWS=move \xB1" " Edit the number of stop bits, either 1 or 2                     ",
    "\xB1" "ARROWS=move \xB1" " Edit the default duplex (H = Half, F=Full)                      ",
    "\xB1" "ARROWS=move \xB1" " Edit the auto-executing script                                  ",
    "\xB1" "ARROWS=move \xB1" " Edit the user password                                          ",
    "\xB1" "ARROWS=move \xB1" " Edit the default protocol (first letter)                        ",
    "\xB1" "ARROWS=move \xB1" " Edit the default emulation                                      ",
    "\xB1" "ARROWS=move \xB1" " Edit information and comments filename                          ",
    "\xB1" "ARROWS=move \xB1" " Edit the the last date of call                                  ",
    "\xB1" "ARROWS=move \xB1" " Edit the total calls                                            ",
};
