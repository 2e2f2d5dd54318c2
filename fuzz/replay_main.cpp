// Runs a fuzz target's entry point once on every file named, or found in the directories named,
// outside libFuzzer: the seeds and the kept findings become a plain test of the ordinary build.
// A broken promise aborts, as it does under the fuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

/// The files to replay for one argument, sorted; false (with a message) when it cannot be listed.
bool inputs_in(const fs::path& where, std::vector<fs::path>& files) {
    std::error_code error;
    if (!fs::is_directory(where, error)) {
        files.push_back(where);
        return true;
    }
    const std::size_t first = files.size();
    for (fs::directory_iterator entry(where, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_regular_file(error)) {
            files.push_back(entry->path());
        }
    }
    if (error) {
        std::fprintf(stderr, "cannot list %s: %s\n", where.c_str(), error.message().c_str());
        return false;
    }
    std::sort(files.begin() + static_cast<std::ptrdiff_t>(first), files.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_DIR...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> files;
    for (int arg = 1; arg < argc; ++arg) {
        if (!inputs_in(argv[arg], files)) {
            return 1;
        }
    }
    std::size_t replayed = 0;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", file.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    std::fprintf(stderr, "%zu inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
