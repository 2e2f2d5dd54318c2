#pragma once

#include <sys/resource.h>

#include <csignal>

namespace sortie::testing {

/// Makes writes past `bytes` fail with EFBIG for this process while it lives. Tests run as root, so
/// permissions cannot make a write fail; a file-size limit binds root too. SIGXFSZ is ignored
/// meanwhile so the failing write returns an error instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct sigaction previous_action_ {};
    rlimit previous_limit_{};
};

}  // namespace sortie::testing
