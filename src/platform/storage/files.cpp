#include "platform/storage/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <system_error>
#include <vector>

#include "platform/storage/rename_no_replace.hpp"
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

std::string temp_prefix(const fs::path& target_name) {
    return "." + target_name.string() + ".tmp-";
}

std::string temp_name(const fs::path& target_name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(random()) << 32) ^ static_cast<std::uint64_t>(random());
    std::string name = temp_prefix(target_name);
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

std::optional<std::string> read_file(const fs::path& path, std::size_t max_bytes) {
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

    const auto too_large = [&] {
        return FileTooLarge("cannot read '" + path.string() + "': it holds more than " +
                            std::to_string(max_bytes) + " bytes");
    };
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > max_bytes) {
        throw too_large();
    }
    // One byte of slack so the read that reports end-of-file needs no reallocation.
    std::string bytes(size + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > max_bytes) {
                throw too_large();  // it grew since fstat
            }
            // Room for one byte past the limit, which is how a file that grew is noticed.
            const std::size_t cap =
                max_bytes < std::numeric_limits<std::size_t>::max() ? max_bytes + 1 : max_bytes;
            bytes.resize(std::min(bytes.size() * 2, cap));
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

namespace {

/// Whether `path` still names the file open on `fd`.
bool still_named(int fd, const fs::path& path) {
    struct stat open_file {};
    struct stat named {};
    return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

/// A new owner-only temporary beside `path`, locked until it is renamed, so
/// remove_stray_temporaries() knows its writer is alive (a file system without locks only loses
/// that protection). `purpose` names the work in the error when no temporary can be made.
std::pair<fs::path, int> create_locked_temporary(const fs::path& path, const char* purpose) {
    const fs::path dir = directory_of(path);
    for (int attempt = 0;; ++attempt) {
        fs::path temp = dir / temp_name(path.filename());
        const int fd =
            open_retrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) {
            // A sweep that opened the file between its creation and our lock may have taken it.
            // It is ours only once we hold the lock and the name still leads to it; else the
            // sweep removes it, and we start again under a fresh name.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 ? still_named(fd, temp)
                                                    : errno != EWOULDBLOCK) {
                return {std::move(temp), fd};
            }
            ::close(fd);
            if (attempt >= 16) {
                throw StorageError("cannot create a temporary file to " + std::string(purpose) +
                                   " '" + path.string() + "': each one made was taken at once");
            }
            continue;
        }
        if (errno != EEXIST || attempt >= 16) {
            throw os_error(std::string("create a temporary file to ") + purpose, path, errno);
        }
    }
}

void write_file_atomic(const fs::path& path, std::string_view bytes) {
    if (!path.has_filename()) {
        throw StorageError("cannot write '" + path.string() + "': it does not name a file");
    }
    const fs::path dir = directory_of(path);

    auto [temp, fd] = create_locked_temporary(path, "write");
    Fd file(fd);
    TempFileGuard guard(temp);  // destroyed before `file`: unlinks, then the descriptor closes

    if (const int err = write_all(fd, bytes); err != 0) {
        throw os_error("write", path, err);
    }
    if (const int err = fsync_retrying(fd); err != 0) {
        throw os_error("flush to disk", path, err);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        throw os_error("replace", path, errno);
    }
    guard.dismiss();
    if (const int err = file.close(); err != 0) {
        throw os_error("close after replacing", path, err);
    }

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

std::size_t remove_stray_temporaries(const fs::path& path) {
    if (!path.has_filename()) {
        return 0;
    }
    const fs::path dir = directory_of(path);
    const std::string prefix = temp_prefix(path.filename());
    std::error_code ec;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Exactly the names temp_name() makes: a companion ("-journal") goes with its temporary.
        if (name.starts_with(prefix) && name.size() == prefix.size() + 16 &&
            name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos) {
            candidates.push_back(it->path());
        }
    }
    if (ec) {
        throw StorageError("cannot list '" + dir.string() + "': " + ec.message());
    }
    std::size_t removed = 0;
    for (const fs::path& candidate : candidates) {
        const int fd = open_retrying(candidate.c_str(),
                                     O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;  // gone meanwhile, or not a plain file of ours
        }
        Fd handle(fd);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            continue;  // its writer is still at work
        }
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            ::unlink((candidate.string() + suffix).c_str());
        }
        if (::unlink(candidate.c_str()) != 0) {
            if (errno == ENOENT) {
                continue;  // renamed into place meanwhile
            }
            throw os_error("remove the stray temporary file", candidate, errno);
        }
        ++removed;
    }
    if (removed > 0) {
        if (const int err = sync_directory(dir); err != 0) {
            throw os_error("flush the directory after cleaning", dir, err);
        }
    }
    return removed;
}

void create_private_file(const fs::path& path) {
    int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Already there: only make sure it can be written, so the failure is ours to word.
        fd = open_retrying(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            throw os_error("open", path, errno);
        }
        ::close(fd);
        return;
    }
    if (fd < 0) {
        throw os_error("create", path, errno);
    }
    Fd file(fd);
    // The umask may only take bits away, but say exactly what is meant.
    if (::fchmod(fd, 0600) != 0) {
        throw os_error("set mode 0600 on", path, errno);
    }
}

std::string utc_timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

namespace {

bool name_taken(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

fs::path keep_aside(const fs::path& path, std::string_view label,
                    std::span<const std::string_view> companions) {
    if (!path.has_filename()) {
        throw StorageError("cannot keep '" + path.string() + "' aside: it does not name a file");
    }
    const std::string stem =
        path.filename().string() + "." + std::string(label) + "-" + utc_timestamp();
    constexpr int kAttempts = 100;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        fs::path aside = path;
        aside.replace_filename(attempt == 1 ? stem : stem + "-" + std::to_string(attempt));
        bool free = !name_taken(aside);
        for (const std::string_view suffix : companions) {
            free = free && !name_taken(aside.string() + std::string(suffix));
        }
        if (!free) {
            continue;
        }
        for (const std::string_view suffix : companions) {
            const fs::path companion = path.string() + std::string(suffix);
            if (name_taken(companion)) {
                if (const int err =
                        rename_no_replace(companion, aside.string() + std::string(suffix));
                    err != 0 && err != ENOENT) {
                    throw os_error("move aside", companion, err);
                }
            }
        }
        const int err = rename_no_replace(path, aside);
        if (err == EEXIST) {
            continue;  // taken meanwhile
        }
        if (err != 0) {
            throw os_error("move aside", path, err);
        }
        if (const int sync_err = sync_directory(directory_of(path)); sync_err != 0) {
            throw os_error("flush the directory after moving aside", path, sync_err);
        }
        return aside;
    }
    throw StorageError("cannot keep '" + path.string() +
                       "' aside: every name tried beside it is taken");
}

bool create_atomically(const fs::path& path, const std::function<void(const fs::path&)>& build) {
    if (!path.has_filename()) {
        throw StorageError("cannot create '" + path.string() + "': it does not name a file");
    }
    const fs::path dir = directory_of(path);
    auto [temp, fd] = create_locked_temporary(path, "build");
    Fd file(fd);
    TempFileGuard guard(temp);
    if (::fchmod(fd, 0600) != 0) {
        throw os_error("set mode 0600 on", temp, errno);
    }
    build(temp);
    // Whatever the builder flushed itself, the file is whole on disk before it gets its name.
    if (::fsync(fd) != 0) {
        throw os_error("flush", temp, errno);
    }
    if (const int err = rename_no_replace(temp, path); err != 0) {
        if (err == EEXIST) {
            return false;  // someone else made it first; theirs stands, ours goes
        }
        throw os_error("put in place", path, err);
    }
    guard.dismiss();
    if (const int err = sync_directory(dir); err != 0) {
        throw os_error("flush the directory after creating", path, err);
    }
    return true;
}

}  // namespace sortie::storage
