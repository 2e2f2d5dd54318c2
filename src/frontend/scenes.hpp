#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/engine/fields.hpp"

namespace sortie::frontend {

/// The game's scenes. A scene is always loaded by its member's name, spelled exactly as here.
enum class Scenes : std::int32_t {
    SplashScreen = 0,
    MainMenu = 1,
    LevelSelection = 2,
    PlayerSelection = 3,
    GamePlay = 4,
    CutScenZombie = 5,
    modeSelection = 6,
};

/// The name to load for a scene; empty, with an error line, for a value outside the table.
[[nodiscard]] std::string_view scene_name(Scenes scene);

/// The session initialisation step every scene that can come first runs: only while the session is
/// not initialised, a fresh save record becomes current, the save file is loaded into it, and the
/// session is marked initialised.
void InitializeGame();

}  // namespace sortie::frontend

template <>
struct sortie::engine::EnumNames<sortie::frontend::Scenes> {
    static constexpr std::array<std::string_view, 7> names{
        "SplashScreen", "MainMenu",      "LevelSelection", "PlayerSelection",
        "GamePlay",     "CutScenZombie", "modeSelection"};
};
