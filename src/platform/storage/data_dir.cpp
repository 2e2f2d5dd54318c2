#include "platform/storage/data_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/storage/storage_error.hpp"

namespace sortie::storage {
namespace fs = std::filesystem;

namespace {

/// The variable's value, or nullopt when it is unset or empty.
std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

/// Creates the missing directories above a data directory, each owner-only: a umask of 000 must
/// not leave a world-writable directory on the way to the player's files.
void make_missing_parents(const fs::path& parent) {
    if (parent.empty() || parent == parent.parent_path()) {
        return;
    }
    struct stat info {};
    if (::stat(parent.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            throw os_error("create directory", parent, ENOTDIR);
        }
        return;
    }
    if (errno != ENOENT) {
        throw os_error("inspect directory", parent, errno);
    }
    make_missing_parents(parent.parent_path());
    if (::mkdir(parent.c_str(), 0700) != 0) {
        const int err = errno;
        if (err == EEXIST) {
            return;  // made meanwhile by someone else
        }
        throw os_error("create directory", parent, err);
    }
    if (::chmod(parent.c_str(), 0700) != 0) {
        throw os_error("set mode 0700 on", parent, errno);
    }
}

bool is_existing_directory(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

fs::path resolve_data_dir(const std::optional<fs::path>& from_flag) {
    if (from_flag) {
        if (from_flag->empty()) {
            throw StorageError("cannot use the data directory given by --data-dir: it is empty");
        }
        return *from_flag;
    }
    if (auto dir = env_value("SORTIE_DATA_DIR")) {
        return fs::path(*dir);
    }
    if (auto xdg = env_value("XDG_DATA_HOME")) {
        fs::path base(*xdg);
        if (base.is_absolute()) {
            return base / "sortie";
        }
    }
    if (auto home = env_value("HOME")) {
        return fs::path(*home) / ".local" / "share" / "sortie";
    }
    throw StorageError(
        "cannot find a data directory: HOME is not set (pass --data-dir or set SORTIE_DATA_DIR)");
}

void ensure_private_dir(const fs::path& requested) {
    if (requested.empty()) {
        throw StorageError("cannot create a data directory: the path is empty");
    }
    // "a/b/" names the directory "a/b".
    const fs::path dir = requested.has_filename() ? requested : requested.parent_path();

    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return;
        }
        throw os_error("create directory", dir, ENOTDIR);
    }
    if (errno != ENOENT) {
        throw os_error("inspect directory", dir, errno);
    }

    make_missing_parents(dir.parent_path());
    if (::mkdir(dir.c_str(), 0700) != 0) {
        const int err = errno;
        if (err == EEXIST && is_existing_directory(dir)) {
            return;  // someone else created it meanwhile; it is theirs, leave its mode alone
        }
        throw os_error("create directory", dir, err);
    }
    // mkdir's mode is filtered by the umask; make the leaf exactly owner-only.
    if (::chmod(dir.c_str(), 0700) != 0) {
        throw os_error("set mode 0700 on", dir, errno);
    }
}

}  // namespace sortie::storage

namespace sortie::storage {

std::string data_dir_exposure(const fs::path& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return {};
    }
    if (info.st_uid != ::geteuid()) {
        return "it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    if ((info.st_mode & S_IWOTH) != 0) {
        return "everyone can write to it";
    }
    if ((info.st_mode & S_IWGRP) != 0) {
        return "its group can write to it";
    }
    return {};
}

}  // namespace sortie::storage
