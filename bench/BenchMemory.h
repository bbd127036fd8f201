// This process's resident memory as /proc reports it: now (VmRSS), its
// high-water mark since the last reset (VmHWM), and the reset.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// The field's value in KiB, 0 when the field is missing.
inline long BenchStatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(key), key) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// The high-water mark starts again at what the process holds now.
inline void BenchResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
