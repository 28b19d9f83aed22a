// The question a start without a macro file asks: which program's keys the new file copies.
#pragma once

// Shows the five key sets on a bar at the cursor's row, in the terminal colours, and returns
// the one Enter was pressed on; FirstStartKeySet is offered first.
int AskKeySet();
