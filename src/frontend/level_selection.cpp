/*
 * Decides which level buttons can be pressed, records the chosen level in the game session and
 * shows the loading screen that leads on. At start it makes sure a progress value is stored,
 * clears any pause and then sets the locks. Choosing and leaving are separate steps: PlayLevel
 * only stores the level and moves the highlight, and Start_fun shows the loading screen, so
 * PlayLevel has to come first. The panel methods just switch objects on and off.
 */
#include "frontend/level_selection.hpp"

#include <string>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "frontend/scenes.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {

// The strings are written by hand and not derived from the C++ names, so renaming a member does
// not change the name it is bound under.
void LevelSelection::describe(engine::Fields& fields) {
    fields("NextPanel", NextPanel);
    fields("PreviousPenel", PreviousPenel);
    fields("leftbtn", leftbtn);
    fields("Rightbtn", Rightbtn);
    fields("backPanel", backPanel);
    fields("locks", locks);
    fields("Ring", Ring);
    fields("Locked", Locked);
    fields("PlayableLevels", PlayableLevels);
    fields("LoadingScreen", LoadingScreen);
    fields("LevelButtons", LevelButtons);
    fields.handler("LevelsInit", [this] { LevelsInit(); });
    fields.handler("PlayLevel", [this](std::int32_t level) { PlayLevel(level); });
    fields.handler("Start_fun", [this] { Start_fun(); });
    fields.handler("showNextpanel", [this] { showNextpanel(); });
    fields.handler("showPreviousPanel", [this] { showPreviousPanel(); });
    fields.handler("BackBtn", [this] { BackBtn(); });
    fields.handler("BackPanelOff", [this] { BackPanelOff(); });
    fields.handler("GoingToTheManue", [this] { GoingToTheManue(); });
}

void LevelSelection::on_start() {
    auto& store = engine::preferences();
    // Written only when the key is missing, so existing progress is kept; the 1 opens the first
    // level when Locked is set.
    if (!store.has_key(core::kCurrentlevel)) {
        store.set_int(core::kCurrentlevel, 1);
    }
    // Time scale and audio pause are engine-wide, so a pause made before this scene would
    // otherwise still hold here.
    engine::Time::set_scale(1.0f);
    engine::AudioListener::set_paused(false);
    LoadingScreen->set_active(false);
    InitializeGame();
    LevelsInit();
}

void LevelSelection::set_open(std::size_t index, bool open) {
    if (engine::Button* button = LevelButtons[index].get()) {
        button->interactable = open;
    } else {
        gaps_.report("LevelButtons[" + std::to_string(index) + "]", "is not set");
    }
    // A short lock list affects the picture only; the button itself has already been opened or
    // closed above.
    if (index >= locks.size()) {
        gaps_.report("locks", "has fewer entries than LevelButtons; buttons from " +
                                  std::to_string(locks.size()) + " on show no lock");
    } else if (engine::SceneObject* lock = locks[index].get()) {
        lock->set_active(!open);
    }
}

void LevelSelection::LevelsInit() {
    const std::size_t count = LevelButtons.size();
    if (Locked) {
        const std::int32_t unlocked =
            engine::preferences().get_int(core::kCurrentlevel, core::kCurrentlevelDefault);
        // Closing everything first lets the next loop stop at the last open level and leave the
        // rest locked.
        for (std::size_t i = 0; i < count; ++i) {
            set_open(i, false);
        }
        // A stored 3 opens indexes 0 to 2, which are levels 1 to 3. A stored 0 opens none, and a
        // value above the number of buttons opens them all.
        for (std::size_t i = 0; i < count && static_cast<std::int64_t>(i) < unlocked; ++i) {
            set_open(i, true);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The default of 6 opens indexes 0 to 5, whatever progress is stored.
        set_open(i, static_cast<std::int64_t>(i) < PlayableLevels);
    }
}

void LevelSelection::PlayLevel(std::int32_t level) {
    core::GameManager& session = core::GameManager::Instance();
    session.CurrentLevel = level;
    session.SessionStatus = 1;
    // Widened before subtracting, so even the lowest int cannot overflow. Level 3 lights ring 2;
    // level 0 gives -1, which matches no ring and turns them all off.
    const std::int64_t highlighted = static_cast<std::int64_t>(level) - 1;
    for (std::size_t i = 0; i < Ring.size(); ++i) {
        if (engine::SceneObject* ring = Ring[i].get()) {
            ring->set_active(static_cast<std::int64_t>(i) == highlighted);
        }
    }
}

void LevelSelection::Start_fun() {
    engine::Log::info("Current Level is:" +
                      std::to_string(core::GameManager::Instance().CurrentLevel));
    LoadingScreen->set_active(true);
}

// Swaps the two pages together with their arrows, so that only the arrow leading back stays
// visible; showPreviousPanel is the exact reverse.
void LevelSelection::showNextpanel() {
    NextPanel->set_active(true);
    leftbtn->set_active(true);
    Rightbtn->set_active(false);
    PreviousPenel->set_active(false);
}

void LevelSelection::showPreviousPanel() {
    PreviousPenel->set_active(true);
    Rightbtn->set_active(true);
    leftbtn->set_active(false);
    NextPanel->set_active(false);
}

void LevelSelection::BackBtn() {
    backPanel->set_active(true);
}

void LevelSelection::BackPanelOff() {
    backPanel->set_active(false);
}

void LevelSelection::GoingToTheManue() {
    // Loads the mode selection scene directly, without showing LoadingScreen.
    engine::SceneLoader::load(scene_name(Scenes::modeSelection));
}

}  // namespace sortie::frontend
