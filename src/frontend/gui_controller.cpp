/*
 * Creates the formation panel, initialises it and draws it; on_start and on_gui use the pointer
 * unchecked, so on_create must run first.
 */
#include "frontend/gui_controller.hpp"

namespace sortie::frontend {

void GUIController::on_create() {
    formationHandler = std::make_unique<kits::FormationPanel>(kFormationCount);
}

void GUIController::on_start() {
    formationHandler->Initialize();
}

void GUIController::on_gui(engine::Gui& gui) {
    formationHandler->Draw(gui);
}

}  // namespace sortie::frontend
