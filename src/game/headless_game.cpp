#include "game/headless_game.hpp"

#include <memory>
#include <string>

#include "game/data_files.hpp"
#include "game/game_components.hpp"
#include "platform/ads/sdk.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/storage/data_dir.hpp"

namespace sortie::game {

namespace {

/// A fresh engine whose log keeps its lines in memory, for them to be handed on after each frame
/// in the order the game wrote them.
engine::Engine& fresh_engine(const HeadlessSettings& settings) {
    engine::Engine& engine =
        engine::Engine::reset(engine::EngineConfig{.random_seed = settings.seed});
    storage::ensure_private_dir(settings.data_dir);
    engine.logger().enable_standard_error(false);
    engine.logger().enable_memory(settings.log_out != nullptr);
    return engine;
}

}  // namespace

HeadlessGame::HeadlessGame(const HeadlessSettings& settings)
    : engine_(fresh_engine(settings)),
      log_out_(settings.log_out),
      lock_(open_data_files(engine_, settings.data_dir)) {
    // Ads load at once and fill nine times in ten, drawn from the run's seed.
    ads::SdkProfile profile;
    profile.seed = settings.seed;
    profile.units_by_default.fill_rate = 0.9;
    ads::Sdk::current().set_profile(profile);
    engine_.scenes().set_source(
        std::make_shared<engine::SceneFileSource>(settings.scene_dir, game_component_registry()));
}

HeadlessGame::~HeadlessGame() {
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
    engine_.audio().clear_plays();
    relay_log();
}

void HeadlessGame::relay_log() {
    if (log_out_ == nullptr) {
        return;
    }
    const std::vector<engine::LogRecord> records = engine_.logger().records();
    if (records.empty()) {
        return;
    }
    engine_.logger().clear_records();
    for (const engine::LogRecord& record : records) {
        *log_out_ << '[' << engine::log_level_name(record.level) << "] " << record.text << '\n';
    }
}

}  // namespace sortie::game
