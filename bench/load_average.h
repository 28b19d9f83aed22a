// The machine's load average, printed beside a benchmark's figures: on a shared machine the
// other work shows there.
#pragma once
#include <fstream>
#include <string>

// As /proc/loadavg gives it: 1, 5 and 15 minutes.
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}
