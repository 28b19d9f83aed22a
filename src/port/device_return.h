// A serial device that vanished (an adapter unplugged, a pty's far end gone) is watched for
// until it comes back at its path or one of its /dev/serial names; it is then opened again
// with the line's settings. Only src/port/ includes this.
#pragma once
#include <string>
#include <vector>

// Starts watching the names of the vanished device; a watch already running is replaced.
void StartReturnWatch(const std::vector<std::string> &names);
// Ends the watch, waiting for its thread. Not called from the watch's own thread.
void StopReturnWatch();
