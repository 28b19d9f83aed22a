// The entry editor beside the phone-book list.
#pragma once

// Edits entry index (0-based) in a menu of its fields; ESC stores the choices and marks the
// entry modified.
void EditEntry(int index);
