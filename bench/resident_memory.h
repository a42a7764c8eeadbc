#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// Resident memory in KiB of a process ("self" or a process id), read from
// /proc; 0 when it cannot be read.
inline long residentKiBOf(const std::string& process) {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}
