/*
 * Types a level's briefing into a text component over time. on_start finds the text, fetches the
 * message for the current level and starts the TypeText sequence, which appends one character per
 * step. Without a text component it reports a gap and starts nothing.
 */
#include "mission/type_writer.hpp"

#include "core/game_manager.hpp"
#include "mission/briefing.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::mission {

void TypeWriter::describe(engine::Fields& fields) {
    fields("letterPause", letterPause);
    fields("sound", sound);
}

void TypeWriter::on_start() {
    textComp = object().get_component<engine::Text>();
    if (!textComp) {
        gaps_.report(object(), "there is no text on this object to type the briefing into");
        return;
    }
    message = std::string(briefing_for(core::GameManager::Instance().CurrentLevel));
    textComp->text.clear();
    start_sequence([this] { return TypeText(); });
}

engine::Sequence TypeWriter::TypeText() {
    if (message.empty()) {
        co_return;
    }
    for (const char letter : message) {
        // Fetched again for each character because the text may have gone during the waits; typing
        // then ends quietly.
        engine::Text* text = textComp.get();
        if (text == nullptr) {
            co_return;
        }
        text->text.push_back(letter);
        // Even with a letterPause of 0, at most one character is added per frame.
        co_await engine::wait::next_frame();
        // Real time: the briefing's panel stops the game's clock, and the orders are read
        // while it is up.
        co_await engine::wait::real_seconds(letterPause);
    }
    engine::Log::info("call");
}

}  // namespace sortie::mission
