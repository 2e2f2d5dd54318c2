#include "platform/storage/data_dir.hpp"

#include <sys/stat.h>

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

    const fs::path parent = dir.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            throw StorageError("cannot create directory '" + parent.string() +
                               "': " + ec.message());
        }
    }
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
