/*
 * Rebuilds in memory the database that a reader would see from the main file's bytes and its
 * write-ahead log. read_committed_wal() collects the valid committed pages, foreign_wal_reason()
 * tells whether they can belong to the main file, and apply_wal() lays them over it. apply_wal()
 * does not compare identities, so the check has to come first. The collected pages are views into
 * the log's bytes, which must stay alive until they are applied.
 */
#include "platform/storage/database_image.hpp"

#include <cstring>

namespace sortie::storage {
namespace {

constexpr std::size_t kWalHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
constexpr std::uint32_t kWalMagic = 0x377f0682;
constexpr std::size_t kDatabaseHeaderBytes = 100;

std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the
        // higher bits.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

std::uint32_t little_endian(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return (byte(3) << 24) | (byte(2) << 16) | (byte(1) << 8) | byte(0);
}

/// SQLite's running WAL checksum over `bytes` (a multiple of 8 long), continuing from `sum`.
void add_checksum(std::string_view bytes, bool big, std::uint32_t (&sum)[2]) {
    // The second sum uses the first one just updated, so the order matters: from (0, 0), the words
    // 1 and 2 give (1, 3). Overflow wraps modulo 2^32, as the format expects.
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        const std::uint32_t first = big ? big_endian(bytes, at) : little_endian(bytes, at);
        const std::uint32_t second = big ? big_endian(bytes, at + 4) : little_endian(bytes, at + 4);
        sum[0] += first + sum[1];
        sum[1] += second + sum[0];
    }
}

bool valid_page_size(std::uint32_t size) {
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 4608 & 4607 is
    // 4096, so 4608 is refused.
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

}  // namespace

CommittedWal read_committed_wal(std::string_view wal) {
    CommittedWal committed;
    if (wal.size() < kWalHeaderBytes) {
        return committed;
    }
    const std::uint32_t magic = big_endian(wal, 0);
    // The lowest bit is masked off because both its values are valid; it selects the byte order of
    // the checksum words, while the header fields are big-endian either way.
    if ((magic & 0xFFFFFFFEu) != kWalMagic) {
        return committed;
    }
    const bool big = (magic & 1u) != 0;
    const std::uint32_t page_size = big_endian(wal, 8);
    if (!valid_page_size(page_size)) {
        return committed;
    }
    std::uint32_t sum[2] = {0, 0};
    // The sum runs on from the header through each frame, so a frame passes only if everything
    // before it was intact. That is why the loop stops at the first bad frame and does not skip
    // it.
    add_checksum(wal.substr(0, 24), big, sum);
    if (sum[0] != big_endian(wal, 24) || sum[1] != big_endian(wal, 28)) {
        return committed;
    }
    const std::uint32_t salt1 = big_endian(wal, 16);
    const std::uint32_t salt2 = big_endian(wal, 20);

    // Pages wait here until their transaction's commit frame. If page 3 is committed and then
    // written again without a commit, the second image is dropped and the first stands.
    std::map<std::uint32_t, std::string_view> pending;
    const std::size_t frame_bytes = kFrameHeaderBytes + page_size;
    for (std::size_t at = kWalHeaderBytes; at + frame_bytes <= wal.size(); at += frame_bytes) {
        const std::string_view frame = wal.substr(at, frame_bytes);
        const std::uint32_t page = big_endian(frame, 0);
        const std::uint32_t size_after_commit = big_endian(frame, 4);
        // Frames left from an earlier use of the log carry other salts, so they end the scan.
        if (page == 0 || big_endian(frame, 8) != salt1 || big_endian(frame, 12) != salt2) {
            break;
        }
        add_checksum(frame.substr(0, 8), big, sum);
        add_checksum(frame.substr(kFrameHeaderBytes), big, sum);
        if (sum[0] != big_endian(frame, 16) || sum[1] != big_endian(frame, 20)) {
            break;
        }
        pending[page] = frame.substr(kFrameHeaderBytes);
        if (size_after_commit != 0) {
            for (const auto& [number, image] : pending) {
                committed.pages[number] = image;
            }
            pending.clear();
            committed.database_pages = size_after_commit;
        }
    }
    if (committed.database_pages != 0) {
        committed.page_size = page_size;
    } else {
        committed.pages.clear();
    }
    return committed;
}

std::optional<StoreIdentity> identity_in(std::string_view page) {
    if (page.size() < kDatabaseHeaderBytes) {
        return std::nullopt;
    }
    return StoreIdentity{big_endian(page, 68), big_endian(page, 60)};
}

std::string foreign_wal_reason(std::string_view header, const CommittedWal& wal) {
    if (wal.database_pages == 0) {
        return {};
    }
    const std::optional<StoreIdentity> ours = identity_in(header);
    if (!ours) {
        return {};  // no main file to compare with: the log is all there is
    }
    std::uint32_t page_size =
        (static_cast<std::uint32_t>(static_cast<unsigned char>(header[16])) << 8) |
        static_cast<unsigned char>(header[17]);
    // 65536 does not fit the two-byte field, so the format stores it as 1.
    if (page_size == 1) {
        page_size = 65536;
    }
    if (page_size != wal.page_size) {
        return "its pages are " + std::to_string(wal.page_size) + " bytes, the database's " +
               std::to_string(page_size);
    }
    if (!ours->known()) {
        return {};  // a store from before identities: nothing to compare
    }
    const auto first_page = wal.pages.find(1);
    if (first_page == wal.pages.end()) {
        return "its transactions do not carry the database's identity";
    }
    if (identity_in(first_page->second) != ours) {
        return "its transactions belong to another database";
    }
    return {};
}

std::string apply_wal(std::string database, const CommittedWal& wal) {
    if (wal.database_pages != 0) {
        database.resize(static_cast<std::size_t>(wal.database_pages) * wal.page_size, '\0');
        for (const auto& [number, image] : wal.pages) {
            // A later commit may shrink the database: a page 9 logged before a commit of 5 pages
            // lies beyond the resized buffer, and copying it would write past the end.
            if (number <= wal.database_pages) {
                std::memcpy(database.data() + static_cast<std::size_t>(number - 1) * wal.page_size,
                            image.data(), image.size());
            }
        }
    }
    // Bytes 18 and 19 say "WAL" (2) or "rollback journal" (1); a database in memory has no WAL.
    if (database.size() >= kDatabaseHeaderBytes) {
        // This must follow the page copies, since a page 1 from the log would overwrite both
        // bytes.
        database[18] = 1;
        database[19] = 1;
    }
    return database;
}

}  // namespace sortie::storage
