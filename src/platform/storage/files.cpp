#include "platform/storage/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/storage/storage_error.hpp"

namespace sortie::storage {
namespace fs = std::filesystem;

namespace {

/// Owns a file descriptor.
class Fd {
  public:
    explicit Fd(int fd = -1) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    [[nodiscard]] int get() const noexcept { return fd_; }

    /// Closes now; returns 0 or the errno. EINTR counts as closed (Linux frees the descriptor).
    int close() noexcept {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            return errno;
        }
        return 0;
    }

  private:
    int fd_;
};

/// Removes the temporary file unless told the rename took it.
class TempFileGuard {
  public:
    explicit TempFileGuard(fs::path path) : path_(std::move(path)) {}
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard() {
        if (armed_) {
            ::unlink(path_.c_str());
        }
    }
    void dismiss() noexcept { armed_ = false; }

  private:
    fs::path path_;
    bool armed_ = true;
};

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int fsync_retrying(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

/// Writes every byte, looping on short writes and EINTR. Returns 0 or the errno.
int write_all(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::string temp_name(const fs::path& target_name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(random()) << 32) ^ static_cast<std::uint64_t>(random());
    std::string name(1, '.');
    name += target_name.string();
    name += ".tmp-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += kHex[(bits >> shift) & 0xF];
    }
    return name;
}

fs::path directory_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

/// fsyncs a directory so a rename or unlink in it is durable. Returns 0 or the errno.
/// EINVAL means the file system cannot sync directories; there is nothing more to do then.
int sync_directory(const fs::path& dir) {
    const int fd = open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    Fd handle(fd);
    const int err = fsync_retrying(fd);
    return err == EINVAL ? 0 : err;
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it does nothing for regular files.
    const int fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            return std::nullopt;
        }
        throw os_error("open", path, err);
    }
    Fd file(fd);

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw os_error("inspect", path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw os_error("read", path, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        throw StorageError("cannot read '" + path.string() + "': not a regular file");
    }

    // One byte of slack so the read that reports end-of-file needs no reallocation.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(bytes.size() * 2);  // the file grew since fstat
        }
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw os_error("read", path, errno);
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

void write_file_atomic(const fs::path& path, std::string_view bytes) {
    if (!path.has_filename()) {
        throw StorageError("cannot write '" + path.string() + "': it does not name a file");
    }
    const fs::path dir = directory_of(path);

    fs::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = dir / temp_name(path.filename());
        fd = open_retrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            const int err = errno;
            if (err != EEXIST || attempt >= 16) {
                throw os_error("create a temporary file to write", path, err);
            }
        }
    }
    Fd file(fd);
    TempFileGuard guard(temp);  // destroyed before `file`: unlinks, then the descriptor closes

    if (const int err = write_all(fd, bytes); err != 0) {
        throw os_error("write", path, err);
    }
    if (const int err = fsync_retrying(fd); err != 0) {
        throw os_error("flush to disk", path, err);
    }
    if (const int err = file.close(); err != 0) {
        throw os_error("close", path, err);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        throw os_error("replace", path, errno);
    }
    guard.dismiss();

    if (const int err = sync_directory(dir); err != 0) {
        throw os_error("flush the directory after replacing", path, err);
    }
}

bool file_exists(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISREG(info.st_mode);
    }
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
        return false;
    }
    throw os_error("inspect", path, err);
}

bool delete_file(const fs::path& path) {
    if (::unlink(path.c_str()) != 0) {
        const int err = errno;
        if (err == ENOENT) {
            return false;
        }
        throw os_error("delete", path, err);
    }
    if (const int err = sync_directory(directory_of(path)); err != 0) {
        throw os_error("flush the directory after deleting", path, err);
    }
    return true;
}

}  // namespace sortie::storage
