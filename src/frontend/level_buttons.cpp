/*
 * Builds a page of numbered level buttons from one template and passes a click on to the scene's
 * level selection. ButtonListControl makes the copies at start and gives each its label and
 * number; from then on each ListButton acts alone, using its own number.
 */
#include "frontend/level_buttons.hpp"

#include "frontend/level_selection.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {

std::int32_t ButtonListControl::totallevels = 0;

namespace {
const bool class_wide_reset_registered =
    engine::Engine::register_class_wide_reset([] { ButtonListControl::totallevels = 0; });
}  // namespace

void ListButton::describe(engine::Fields& fields) {
    fields("butonNO", butonNO);
    fields("Number", Number);
    fields.handler("SetText", [this](const std::string& text) { SetText(text); });
    fields.handler("OnClick", [this](std::int32_t unused) { OnClick(unused); });
}

void ListButton::SetText(const std::string& textstring) {
    butonNO->text = textstring;
}

// Gives an empty string when no text is attached, so a caller cannot tell that case from a blank
// label.
std::string ListButton::label() const {
    const engine::Text* text = butonNO.get();
    return text != nullptr ? text->text : std::string();
}

void ListButton::OnClick(std::int32_t /*unused*/) {
    // Looked up at each click and not stored, so a button holds no pointer that could outlive the
    // selection component.
    auto* selection = object().engine().find_object_of_type<LevelSelection>();
    if (selection == nullptr) {
        gaps_.report(object(),
                     "the scene has no LevelSelection to play level " + std::to_string(Number));
        return;
    }
    selection->PlayLevel(Number);
    engine::Log::info("levelno" + std::to_string(Number));
}

void ButtonListControl::describe(engine::Fields& fields) {
    fields("buttonTemp", buttonTemp);
}

void ButtonListControl::on_start() {
    engine::SceneObject* original = buttonTemp.get();
    if (original == nullptr) {
        gaps_.report(object(), "buttonTemp", "is not set; no level buttons are made");
        return;
    }
    // Checking the template once, before the loop, is what lets each copy's ListButton be used
    // below without a null test.
    if (original->get_component<ListButton>() == nullptr) {
        gaps_.report(object(), "buttonTemp", "carries no ListButton; no level buttons are made");
        return;
    }
    engine::Engine& world = object().engine();
    // The static is itself the loop counter: it reads 1 while the first copy is made, 100 for the
    // last and 101 afterwards.
    for (totallevels = 1; totallevels <= kButtonCount; ++totallevels) {
        engine::SceneObject& copy = world.instantiate(*original, original->parent());
        // Activated explicitly, so the template can stay hidden in the scene while its copies
        // show.
        copy.set_active(true);
        auto* button = copy.get_component<ListButton>();
        button->SetText(std::to_string(totallevels));
        // Each copy plays the level on its label, not the template's.
        button->Number = totallevels;
    }
}

}  // namespace sortie::frontend
