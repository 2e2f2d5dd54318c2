#include "game/headless_game.hpp"

#include <memory>
#include <string>

#include "game/data_files.hpp"
#include "game/game_components.hpp"
#include "platform/ads/sdk.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/storage/data_dir.hpp"

namespace sortie::game {

namespace {

/// A fresh engine whose log lines go to the chosen stream as they are written.
engine::Engine& fresh_engine(const HeadlessSettings& settings) {
    engine::Engine& engine =
        engine::Engine::reset(engine::EngineConfig{.random_seed = settings.seed});
    storage::ensure_private_dir(settings.data_dir);
    engine::Logger& logger = engine::EngineHost(engine).logger();
    logger.enable_memory(false);
    logger.attach_stream(settings.log.stream);
    logger.set_stream_level(settings.log.level);
    // Repeats are folded on the run's own clock, so the same seed writes the same lines.
    logger.set_time_source([&engine] { return engine.clock().real_now; });
    return engine;
}

}  // namespace

HeadlessGame::HeadlessGame(const HeadlessSettings& settings)
    : engine_(fresh_engine(settings)), lock_(open_data_files(engine_, settings.data_dir)) {
    // Ads load at once and fill nine times in ten, drawn from the run's seed.
    ads::SdkProfile profile;
    profile.seed = settings.seed;
    profile.units_by_default.fill_rate = 0.9;
    ads::Sdk::current().set_profile(profile);
    engine::EngineHost(engine_).scenes().set_source(
        std::make_shared<engine::SceneFileSource>(settings.scene_dir, game_component_registry()));
}

HeadlessGame::~HeadlessGame() {
    engine::EngineHost(engine_).logger().flush();
    engine::Engine::reset();
}

void HeadlessGame::boot(std::string_view scene) {
    engine_.load_scene(scene);
    step();
}

void HeadlessGame::step() {
    // Whatever the ad SDK's thread was asked last frame reaches this frame's queue, never the
    // next one: the run must not depend on how the threads happen to be scheduled.
    ads::Sdk::current().settle();
    engine_.step();
    // Nobody hears a headless game: the sounds a frame started are done with once it ends, as the
    // window's mixer is done with them, instead of piling up for the whole session.
    engine::EngineHost(engine_).clear_sound_plays();
}

}  // namespace sortie::game
