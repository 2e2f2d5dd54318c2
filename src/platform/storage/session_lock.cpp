#include "platform/storage/session_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <utility>

namespace sortie::storage {
namespace fs = std::filesystem;

namespace {

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

/// The whole-file lock of `type` as fcntl describes it.
struct flock whole_file(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

/// The process id written in the lock file, or 0.
pid_t read_pid(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    pid_t pid = 0;
    if (n > 0) {
        std::from_chars(text, text + n, pid);
    }
    return pid > 0 ? pid : 0;
}

std::string holder_text(pid_t pid) {
    return pid > 0 ? "another sortie session (process " + std::to_string(pid) + ")"
                   : "another sortie session";
}

}  // namespace

SessionLock SessionLock::acquire(const fs::path& data_dir) {
    const fs::path file = data_dir / kFileName;
    // O_NOFOLLOW: a link planted in the directory must not make us write elsewhere.
    const int fd =
        open_retrying(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw os_error("open the session lock", file, errno);
    }
    SessionLock lock(fd);
    if (::fchmod(fd, 0600) != 0) {
        throw os_error("set mode 0600 on", file, errno);
    }
    struct flock wanted = whole_file(F_WRLCK);
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &wanted);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        if (err == EAGAIN || err == EACCES) {
            throw DataDirBusy(holder_text(read_pid(fd)) + " is using the data directory " +
                              data_dir.string() +
                              "; only one session may play on a data directory at a time (end "
                              "that one first, or give this one another --data-dir)");
        }
        throw os_error("lock", file, err);
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        throw os_error("write", file, errno);
    }
    return lock;
}

std::optional<pid_t> SessionLock::holder(const fs::path& data_dir) {
    const fs::path file = data_dir / kFileName;
    const int fd =
        open_retrying(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    SessionLock probe(fd);
    // Asks whether a write lock could be taken; takes nothing, so a starting game is never
    // refused because `state` looked at the same moment.
    struct flock asked = whole_file(F_RDLCK);
    if (::fcntl(fd, F_OFD_GETLK, &asked) != 0 || asked.l_type == F_UNLCK) {
        return std::nullopt;
    }
    return read_pid(fd);
}

SessionLock::SessionLock(SessionLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SessionLock& SessionLock::operator=(SessionLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

SessionLock::~SessionLock() {
    release();
}

void SessionLock::release() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the last descriptor of the description drops its lock
        fd_ = -1;
    }
}

}  // namespace sortie::storage
