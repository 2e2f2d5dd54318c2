#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/storage/storage_error.hpp"

namespace sortie::storage {

/// Another session holds the data directory.
class DataDirBusy : public StorageError {
  public:
    using StorageError::StorageError;
};

/// The one writing session of a data directory. Each coin update reads, then writes, so two
/// sessions on one directory would lose each other's coins; the second one is refused instead of
/// kept waiting, because a run that hangs without a word is worse than one told why it cannot
/// start. The lock is an open-file-description lock on "sortie.lock" in the directory, released
/// by the kernel however the process ends; the file holds the holder's process id for messages.
class SessionLock {
  public:
    static constexpr std::string_view kFileName = "sortie.lock";

    /// Takes the lock of `data_dir` (an existing directory) or throws DataDirBusy naming the
    /// session that holds it, StorageError when the lock file cannot be made.
    [[nodiscard]] static SessionLock acquire(const std::filesystem::path& data_dir);

    /// The process id of the session holding `data_dir`'s lock, if one does (0 when it holds the
    /// lock but its id cannot be read). Takes no lock and creates, writes or changes nothing, so
    /// `state` can ask beside a running game.
    [[nodiscard]] static std::optional<pid_t> holder(const std::filesystem::path& data_dir);

    SessionLock(SessionLock&& other) noexcept;
    SessionLock& operator=(SessionLock&& other) noexcept;
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
    ~SessionLock();

  private:
    explicit SessionLock(int fd) noexcept : fd_(fd) {}
    void release() noexcept;

    int fd_ = -1;
};

}  // namespace sortie::storage
