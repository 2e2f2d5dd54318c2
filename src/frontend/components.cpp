/*
 * Registers the frontend's component types with the engine's registry, one add call per type, so
 * that the whole list is kept in a single function.
 */
#include "frontend/components.hpp"

#include "frontend/coins_manager.hpp"
#include "frontend/fake_loading_script.hpp"
#include "frontend/gui_controller.hpp"
#include "frontend/level_buttons.hpp"
#include "frontend/level_selection.hpp"
#include "frontend/loading_manager.hpp"
#include "frontend/main_menu.hpp"
#include "frontend/mode_selection.hpp"
#include "frontend/music.hpp"
#include "frontend/placeholder_components.hpp"
#include "frontend/player_selection.hpp"
#include "frontend/soudddss.hpp"
#include "frontend/splash_screen.hpp"
#include "frontend/timescal.hpp"
#include "platform/engine/component_registry.hpp"

namespace sortie::frontend {

// A new component type needs its header included above and its own add line here, since nothing in
// this function discovers types by itself. The registry is borrowed for the length of the call,
// and the function keeps no state of its own.
void register_frontend_components(engine::ComponentRegistry& registry) {
    registry.add<SplashScreen>();
    registry.add<loadingManager>();
    registry.add<FakeLoadingScript>();
    registry.add<MainMenu>();
    registry.add<Music>();
    registry.add<LevelSelection>();
    registry.add<ListButton>();
    registry.add<ButtonListControl>();
    registry.add<ModeSelection>();
    registry.add<PlayerSelection>();
    registry.add<soudddss>();
    registry.add<CoinsManager>();
    registry.add<timescal>();
    registry.add<GUIController>();
    registry.add<panelchanger>();
    registry.add<MitRectShowHide>();
    registry.add<uGUITools>();
}

}  // namespace sortie::frontend
