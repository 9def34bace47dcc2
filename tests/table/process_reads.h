// Bytes this process has read from files so far (the kernel's count of read calls), so a test can
// tell a file read once from a file read again and again without timing anything.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

inline std::uint64_t BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return 0;
}
