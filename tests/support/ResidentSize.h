// The process's resident size, read so that it says what the program keeps.
// Left alone, the allocator holds on to freed blocks or hands them back to
// the system as it sees fit, which swings the resident size of a render loop
// by many MiB from one render to the next. Handing every free page back
// first leaves what is in use: the heap's live blocks, the driver's own
// mappings and the code.
#pragma once

#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Resident size in KiB after the allocator has given back its free pages;
// -1 where the system reports none.
inline long SettledResidentKiB()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
