/*
 * Answers the buttons of the mode screen by showing and hiding scene objects. Picking a mode or
 * pressing next brings up the object that carries the loading bar, with no scene loaded from here;
 * only PlayerSectionOn loads a scene directly. The names registered in describe are how the
 * handlers are reached from outside the class.
 */
#include "frontend/mode_selection.hpp"

#include "frontend/scenes.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {

void ModeSelection::describe(engine::Fields& fields) {
    fields("SelectImage", SelectImage);
    fields("NexT_button", NexT_button);
    fields("LoadingObject", LoadingObject);
    fields("BackPanel", BackPanel);
    fields.handler("SelectMod", [this](std::int32_t mode) { SelectMod(mode); });
    fields.handler("Next", [this] { Next(); });
    fields.handler("Back", [this] { Back(); });
    fields.handler("BackPanelSetFalse", [this] { BackPanelSetFalse(); });
    fields.handler("PlayerSectionOn", [this] { PlayerSectionOn(); });
}

void ModeSelection::on_start() {
    NexT_button->set_active(false);
}

void ModeSelection::SelectMod(std::int32_t /*mode*/) {
    SelectImage->set_active(true);
    LoadingObject->set_active(true);
}

void ModeSelection::Next() {
    LoadingObject->set_active(true);
}

void ModeSelection::Back() {
    BackPanel->set_active(true);
}

void ModeSelection::BackPanelSetFalse() {
    BackPanel->set_active(false);
}

void ModeSelection::PlayerSectionOn() {
    // The name comes from the enum's own table, here "PlayerSelection", so no second spelling has
    // to be kept in step.
    engine::SceneLoader::load(scene_name(Scenes::PlayerSelection));
}

}  // namespace sortie::frontend
