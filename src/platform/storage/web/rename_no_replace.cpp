#include "platform/storage/rename_no_replace.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace sortie::storage {

// The browser's file system has neither a no-replace rename nor hard links. All of its calls run
// one at a time on the page's main thread, where the game's storage runs too, so no other writer
// can take the name between the look and the rename.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace sortie::storage
