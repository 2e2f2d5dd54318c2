/*
 * Saves the current signal action and size limit, then lowers the limit; the destructor restores
 * both.
 */
#include "file_size_limit.hpp"

#include <stdexcept>

namespace sortie::testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, &previous_action_) != 0 ||
        ::getrlimit(RLIMIT_FSIZE, &previous_limit_) != 0) {
        throw std::runtime_error("cannot set up a file-size limit");
    }
    rlimit limited = previous_limit_;
    // Only the soft limit changes. The hard limit stays, so the destructor may raise it again.
    limited.rlim_cur = bytes;
    // A throwing constructor gets no destructor call, so the signal action is restored here.
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        ::sigaction(SIGXFSZ, &previous_action_, nullptr);
        throw std::runtime_error("cannot set a file-size limit");
    }
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_limit_);
    ::sigaction(SIGXFSZ, &previous_action_, nullptr);
}

}  // namespace sortie::testing
