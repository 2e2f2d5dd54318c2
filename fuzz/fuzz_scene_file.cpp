// Feeds arbitrary bytes to the scene-file loader with every component kind the game registers.
// A scene file is content, but it is read from disk like any outside file: whatever it holds may
// produce content errors, never a crash, a hang or undefined behaviour.

#include <cstddef>
#include <cstdint>

#include "game/game_components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_file.hpp"
#include "scratch_dir.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const sortie::fuzz::ScratchDir scratch;
    static const sortie::engine::ComponentRegistry registry =
        sortie::game::game_component_registry();
    const auto file = scratch.path() / "Fuzzed.json";
    sortie::fuzz::ScratchDir::write(file, reinterpret_cast<const char*>(data), size);

    sortie::engine::Engine& engine = sortie::engine::Engine::reset();
    (void)sortie::engine::load_scene_file(engine, file, registry);
    sortie::engine::Engine::reset();  // and whatever was built is torn down cleanly
    return 0;
}
