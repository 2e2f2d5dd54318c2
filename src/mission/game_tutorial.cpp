/*
 * Steps through a list of prompts, one acknowledgement at a time. on_start shows the first prompt,
 * ShowInstruction hides the one acknowledged, and the ShowNextMsg sequence waits before it shows
 * the next or reports the task complete. nextMsg tells whether a prompt is waiting, and x holds
 * its 1-based number.
 */
#include "mission/game_tutorial.hpp"

#include <string>

#include "core/game_manager.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::mission {

namespace {

void set_shown(const engine::ObjectRef& object, bool shown) {
    if (engine::SceneObject* target = object.get()) {
        target->set_active(shown);
    }
}

}  // namespace

void GameTutorial::describe(engine::Fields& fields) {
    fields("Instruction", Instruction);
    fields("MsgPanel", MsgPanel);
    fields.handler("ShowInstruction", [this](std::int32_t count) { ShowInstruction(count); });
}

void GameTutorial::show_prompt(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= Instruction.size()) {
        gaps_.report(object(), "there is no prompt " + std::to_string(index + 1) +
                                   " (Instruction holds " + std::to_string(Instruction.size()) +
                                   ")");
        return;
    }
    set_shown(Instruction[static_cast<std::size_t>(index)], true);
}

void GameTutorial::on_start() {
    set_shown(MsgPanel, true);
    show_prompt(0);
    nextMsg = true;
    x = x + 1;
}

void GameTutorial::ShowInstruction(std::int32_t count) {
    // Repeated or out-of-order acknowledgements stop here. After on_start x is 1, so count 1
    // passes and count 2 does not.
    if (!nextMsg || x != count) {
        return;
    }
    x = count + 1;
    // The sequence started below waits in scaled time, so a clock left stopped would keep the next
    // prompt from coming.
    engine::Time::set_scale(1.0f);
    set_shown(MsgPanel, false);
    if (count >= 1 && static_cast<std::size_t>(count) <= Instruction.size()) {
        set_shown(Instruction[static_cast<std::size_t>(count - 1)], false);
    }
    nextMsg = false;
    start_sequence([this, count] { return ShowNextMsg(count); });
}

engine::Sequence GameTutorial::ShowNextMsg(std::int32_t shown) {
    co_await engine::wait::scaled_seconds(3.0);
    // The 1-based number just acknowledged is also the 0-based index of the next prompt. With two
    // prompts, 1 shows index 1 and 2 completes the task.
    if (static_cast<std::size_t>(shown) == Instruction.size()) {
        core::GameManager::Instance().TaskComplete();
        co_return;
    }
    set_shown(MsgPanel, true);
    show_prompt(shown);
    nextMsg = true;
}

}  // namespace sortie::mission
