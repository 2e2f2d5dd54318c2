// Feeds arbitrary bytes to the game's save loading, as a damaged or hostile SavedGame.json would
// reach it at start-up, and checks what the player is promised: the load never fails outright,
// afterwards a save file that verifies is in place, and nothing the file held is lost (a file
// that is not accepted as it is, for its digest or for values the game cannot reach, was kept
// aside byte for byte).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "platform/engine/engine.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/storage/files.hpp"
#include "scratch_dir.hpp"

namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "save loader broke its promise: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    using sortie::core::SaveData;
    using sortie::core::SaveLoad;

    static const sortie::fuzz::ScratchDir scratch;
    scratch.clear();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path save = scratch.path() / "SavedGame.json";
    sortie::fuzz::ScratchDir::write(save, input.data(), input.size());

    sortie::engine::Engine& engine = sortie::engine::Engine::reset();
    sortie::engine::EngineHost(engine).set_data_path(scratch.path());
    const sortie::core::SaveInspection before = SaveLoad::Inspect(save);
    SaveData::Instance = std::make_unique<SaveData>();
    SaveLoad::LoadProgress();

    require(!SaveLoad::HeldBack(), "a regular file was held back");
    const sortie::core::SaveInspection after = SaveLoad::Inspect(save);
    require(after.verified == true, "no verifying save file after the load");

    std::size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        if (entry.path() == save) {
            continue;
        }
        ++kept;
        require(sortie::storage::read_file(entry.path()) == std::string(input),
                "the kept file differs from the input");
    }
    if (before.verified == true && before.out_of_range.empty()) {
        require(kept == 0, "a verifying file was kept aside");
        require(sortie::storage::read_file(save) == std::string(input),
                "a verifying file was rewritten");
    } else {
        require(kept == 1, "a file that did not verify was not kept aside");
    }
    sortie::engine::Engine::reset();
    return 0;
}
