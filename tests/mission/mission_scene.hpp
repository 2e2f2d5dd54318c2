#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fresh_engine.hpp"
#include "mission/game_controller.hpp"
#include "mission/game_play_manager.hpp"
#include "mission/game_player.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"
#include "temp_dir.hpp"

namespace sortie::mission::testing {

/// What the small gameplay scene holds.
struct SceneShape {
    int levels = 20;
    int players = 3;
    /// Finish-point steps of every level.
    int steps = 2;
    bool timed = false;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    bool with_manager = true;
    /// Weapon list length; the shop's guns start at position 2.
    int weapons = 9;
};

/// A gameplay scene built in code: every level with its content, spawn point and steps, the
/// players with their controls, the result panels with their slots, the sound objects and the
/// gameplay manager with one environment of a layout per level.
struct MissionScene {
    engine::Ref<GameController> controller;
    engine::Ref<GamePlayManager> manager;
    engine::Ref<GamePlayer> kit_player;
    engine::Ref<kits::WeaponList> weapons;
    std::vector<engine::ObjectRef> players;
    std::vector<engine::Ref<engine::CanvasGroup>> controls;
    std::vector<engine::ObjectRef> level_objects;
    std::vector<engine::ObjectRef> primary_spawns;
    engine::ObjectRef countdown;
    engine::ObjectRef music;
    engine::ObjectRef layout_spot;

    [[nodiscard]] Game_Dialogues& ui() const { return controller->Game_Elements; }
    [[nodiscard]] std::string text_of(const engine::Ref<engine::Text>& text) const {
        return text->text;
    }
    /// The text of a result panel slot, or "<missing>".
    [[nodiscard]] static std::string slot(const engine::ObjectRef& panel, const std::string& path);
    /// Layout copies placed into the scene, by layout number.
    [[nodiscard]] static std::vector<int> placed_layouts();
};

class MissionTest : public sortie::testing::FreshEngineTest {
  protected:
    void SetUp() override;

    /// Builds the scene with the session's CurrentLevel already set; `adjust` may change the
    /// controller's data before anything is created.
    MissionScene build(const SceneShape& shape,
                       const std::function<void(GameController&)>& adjust = {});
    /// Builds and runs the first frame, which is the controller's start-up.
    MissionScene start(std::int32_t level, const SceneShape& shape = {},
                       const std::function<void(GameController&)>& adjust = {});

    /// Runs frames until `seconds` of game time have passed.
    void run_game_seconds(double seconds);

    [[nodiscard]] long count_line(const std::string& line) const;
    [[nodiscard]] std::vector<std::string> lines_with(const std::string& part) const;

    sortie::testing::TempDir data_dir_;
};

}  // namespace sortie::mission::testing
