#pragma once
// The process's peak resident size, for the benchmarks that must show memory
// staying flat as the work grows.

#include <fstream>
#include <string>

namespace bench {

// The peak resident size since the last reset, in KiB.
inline long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Starts the peak again from what is resident now.
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
