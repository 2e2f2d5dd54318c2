/*
 * Asks the Linux kernel for this process's processor time and memory, keeping no state between
 * calls.
 */
#include "app/process_usage.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace sortie::app {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::int64_t resident_kib() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    if (!(statm >> size >> resident)) {
        return 0;
    }
    // The second field of statm counts pages, so it is scaled by the page size in KiB: 500 pages
    // of 4096 bytes give 2000.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::int64_t peak_resident_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // Linux reports kibibytes
}

}  // namespace sortie::app
