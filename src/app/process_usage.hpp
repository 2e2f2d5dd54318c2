#pragma once

#include <cstdint>

namespace sortie::app {

/// Processor time this process has used so far, user and system, in seconds.
[[nodiscard]] double cpu_seconds();

/// Resident memory of this process now (not its peak), from /proc; 0 where there is none.
[[nodiscard]] std::int64_t resident_kib();

/// The most resident memory this process has had so far.
[[nodiscard]] std::int64_t peak_resident_kib();

}  // namespace sortie::app
