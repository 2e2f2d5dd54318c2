/*
 * Drives the logger through a temporary directory and reads back what reached its three outputs:
 * the records in memory, an attached stream and a file. A message passes through one Logger to all
 * of them, yet each output has its own rule for what it keeps, so the tests compare them for the
 * same calls. The last two tests turn to the file itself: which paths it refuses and how it stays
 * within a size limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/log.hpp"
#include "read_text.hpp"
#include "temp_dir.hpp"

namespace sortie::engine {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using sortie::testing::read_text;

TEST(Logger, MemoryKeepsOnlyTheNewestLinesWhileTheFileKeepsThemAll) {
    const testing::TempDir temp;
    Logger logger;
    logger.open_file(temp / "sortie.log");
    // With 500 lines more than memory holds, frames 0 to 499 must drop out, so the oldest record
    // left is "frame 500".
    const std::size_t written = Logger::kMemoryTail + 500;
    for (std::size_t i = 0; i < written; ++i) {
        logger.info("frame " + std::to_string(i));
    }
    const std::vector<LogRecord> kept = logger.records();
    ASSERT_EQ(kept.size(), Logger::kMemoryTail);
    EXPECT_EQ(kept.front().text, "frame 500");
    EXPECT_EQ(kept.back().text, "frame " + std::to_string(written - 1));
    const std::string file = read_text(temp / "sortie.log");
    EXPECT_THAT(file, HasSubstr("[info] frame 0\n"));
    EXPECT_THAT(file, HasSubstr("[info] frame " + std::to_string(written - 1) + "\n"));
}

TEST(Logger, ARepeatedLineIsFoldedOnTheStreamAndInTheFileButNotInMemory) {
    const testing::TempDir temp;
    // The clock and the stream are declared outside the inner block because the logger refers to
    // both and still writes to the stream as it is destroyed.
    double now = 0.0;
    std::ostringstream stream;
    {
        Logger logger;
        logger.set_time_source([&now] { return now; });
        logger.attach_stream(&stream);
        logger.open_file(temp / "sortie.log");
        // The failure screen asks again every frame for a few seconds, then a new line comes.
        for (int frame = 0; frame < 64 * 7; ++frame) {
            // Steps of 1/64 s are exact in binary, so the moment a summary falls due does not
            // depend on rounding.
            now = frame / 64.0;
            logger.error("Game loose being called multiple times !");
        }
        logger.info("Loading MainMenu");
        logger.warning("low");
        logger.warning("low");
        // Memory counts every call: 448 errors, one info and two warnings make 451 records.
        EXPECT_EQ(logger.records().size(), 64U * 7U + 3U);
    }
    // Of the 448 errors the first is printed and 447 are repeats, reported as 321 + 126. The first
    // summary reaches frame 321, at about 5.02 s; the second is forced out by the different line
    // that follows. The clock stands still after that, so the last summary comes from the logger's
    // destruction.
    const std::string expected =
        "[error] Game loose being called multiple times !\n"
        "[error] (last line repeated 321 times)\n"
        "[error] (last line repeated 126 times)\n"
        "[info] Loading MainMenu\n"
        "[warning] low\n"
        "[warning] (last line repeated 1 time)\n";
    EXPECT_EQ(stream.str(), expected);
    std::istringstream file(read_text(temp / "sortie.log"));
    std::string file_lines;
    for (std::string line; std::getline(file, line);) {
        file_lines += line.substr(line.find('[')) + "\n";  // the time stamp aside
    }
    EXPECT_EQ(file_lines, expected);
}

TEST(Logger, TheStreamLevelHidesInformationButTheFileKeepsIt) {
    const testing::TempDir temp;
    std::ostringstream stream;
    Logger logger;
    logger.attach_stream(&stream);
    logger.set_stream_level(LogLevel::warning);
    logger.open_file(temp / "sortie.log");
    logger.info("Game Load Successful");
    logger.warning("Save file modification detected");
    EXPECT_EQ(stream.str(), "[warning] Save file modification detected\n");
    EXPECT_THAT(read_text(temp / "sortie.log"), HasSubstr("[info] Game Load Successful"));
}

TEST(LogFile, RefusesALinkOrAnythingButARegularFile) {
    const testing::TempDir temp;
    const fs::path outside = temp / "outside.txt";
    std::ofstream(outside) << "keep\n";
    fs::create_directory(temp / "data");
    fs::create_symlink(outside, temp / "data" / "sortie.log");
    fs::create_directory(temp / "data" / "dir.log");

    Logger logger;
    // The link's target is an ordinary file, so it is the link itself that must be refused. The
    // later error call shows that a failed open leaves the logger usable and the target untouched.
    EXPECT_THROW(logger.open_file(temp / "data" / "sortie.log"), std::runtime_error);
    EXPECT_THROW(logger.open_file(temp / "data" / "dir.log"), std::runtime_error);
    logger.error("nowhere to go");
    EXPECT_EQ(read_text(outside), "keep\n");
}

TEST(LogFile, RotatesToOneOlderFileAtItsLimit) {
    const testing::TempDir temp;
    const fs::path path = temp / "sortie.log";
    {
        // The 1000 lines come to 27,890 bytes, so the file rotates many times. A late line is 28
        // bytes: 35 of them make 980 and a 36th would pass 1000, which is why the older file must
        // hold more than 900.
        LogFile file(path, LogFileLimits{.max_bytes = 1000});
        for (int i = 0; i < 1000; ++i) {
            file.append("line " + std::to_string(i) + " of a looping scene\n");
        }
    }
    EXPECT_LE(fs::file_size(path), 1000U);
    EXPECT_LE(fs::file_size(temp / "sortie.log.1"), 1000U);
    EXPECT_GT(fs::file_size(temp / "sortie.log.1"), 900U);
    EXPECT_THAT(read_text(path), HasSubstr("line 999 of a looping scene\n"));
    EXPECT_THAT(read_text(path), Not(HasSubstr("line 0 ")));
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        names.push_back(entry.path().filename());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("sortie.log", "sortie.log.1"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace sortie::engine
