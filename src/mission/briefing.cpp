#include "mission/briefing.hpp"

#include <array>
#include <cstddef>

namespace sortie::mission {

namespace {

// One briefing per level, as written for the players: spacing and spelling are theirs.
constexpr std::array<std::string_view, 19> kBriefings{
    "Alpha 1!!  This is your Driving Test pick some passeger and drop them in City so Let's Go.",
    "Commandor!!  This is mission One pick the Army Commandors and Drop them in The Army Base "
    "training Center",
    "Major!!  Enemies Buse are following you in the City  Shoot them and pick Army Cammandor Back "
    "at Army Base.",
    "Attention!! In the Sea Some Enimies Aircarft are flying Be safe and Shoot the Enimies "
    "AirCarft and Drop Army Mens in the other City ",
    "Commandor!!! In the City Enimies Robots are walking freely Be safe and shoot all the robots "
    "and Park the Bus",
    "Commandor!! One of our Army Campu under Robots Control Go their and Shoot them and free the "
    "armys Commandors",
    "OFFICER!! are going other City  but some enimies are in the Army Campu go shoot them and drop "
    "them other City by flying  ",
    "OFFICER!!  pick the army and Drop them in the city Enemies Busses and Enemies Robots are "
    "following you  ",
    "OFFICER!! Enemy Busses , aircarft and Robot are in the city Kills them",
    "Dirver!! You are doing a great job. Pick the armys and drop them at safe point thire are "
    "Enemies in the city shoot them and drop the army force safe.",
    "Colonel!! Never lose hope you can destroy them all.Be confident! Nation'll be proud of you",
    "Colonel!! Great Job you are a real hero. Few more efforts are required",
    "Colonel!! You are trapped and air crafts are comming deffend your power and destroy them all",
    "Colonel!! destruct their whole area show them the power of your Army",
    "Colonel!! Take the revenge hit them hard. One taste of battle they'll never try to look at us "
    "again",
    "Colonel!! Shoot your targets and defend your Glory. Victroy'll be our's",
    "Colonel!! Peace or War they need lessson.Let them show waht we could do",
    "Colonel!!  Because they love to be kicked around rather talks. so lets kick them out",
    "Colonel!! Its your last war win or lose now in your hands. Do your best to save your Nation",
};

}  // namespace

std::string_view briefing_for(std::int32_t level) {
    if (level < 1 || static_cast<std::size_t>(level) > kBriefings.size()) {
        return {};
    }
    return kBriefings[static_cast<std::size_t>(level - 1)];
}

void TypeWriter::describe(engine::Fields& fields) {
    fields("letterPause", letterPause);
    fields("sound", sound);
}

void TypeWriter::on_start() {
    textComp = object().get_component<engine::Text>();
    if (!textComp) {
        engine::Log::error("TypeWriter on " + object().path() +
                           ": there is no text on this object to type the briefing into");
        return;
    }
    message = std::string(briefing_for(core::GameManager::Instance().CurrentLevel));
    textComp->text.clear();
    start_sequence(TypeText());
}

engine::Sequence TypeWriter::TypeText() {
    if (message.empty()) {
        co_return;
    }
    for (const char letter : message) {
        engine::Text* text = textComp.get();
        if (text == nullptr) {
            co_return;
        }
        text->text.push_back(letter);
        co_await engine::wait::next_frame();
        // Real time: the briefing's panel stops the game's clock, and the orders are read
        // while it is up.
        co_await engine::wait::real_seconds(letterPause);
    }
    engine::Log::info("call");
}

void CutScenManagerScripts::describe(engine::Fields& fields) {
    fields("LoadingPanel", LoadingPanel);
    fields.handler("skip", [this] { skip(); });
}

void CutScenManagerScripts::on_start() {
    start_sequence(wait());
}

engine::Sequence CutScenManagerScripts::wait() {
    co_await engine::wait::real_seconds(52.0);
    cover_and_leave();
}

void CutScenManagerScripts::skip() {
    // The running wait goes on; whichever load comes first replaces the scene.
    cover_and_leave();
}

void CutScenManagerScripts::cover_and_leave() {
    set_shown(LoadingPanel, true);
    services::AdManager::ShowInterstitial();
    schedule("NExtSce", 4.0, [this] { NExtSce(); });
}

void CutScenManagerScripts::NExtSce() {
    engine::SceneLoader::load("GamePlay");
}

void GameTutorial::describe(engine::Fields& fields) {
    fields("Instruction", Instruction);
    fields("MsgPanel", MsgPanel);
    fields.handler("ShowInstruction", [this](std::int32_t count) { ShowInstruction(count); });
}

void GameTutorial::show_prompt(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= Instruction.size()) {
        engine::Log::error("GameTutorial on " + object().path() + ": there is no prompt " +
                           std::to_string(index + 1) + " (Instruction holds " +
                           std::to_string(Instruction.size()) + ")");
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
    if (!nextMsg || x != count) {
        return;
    }
    x = count + 1;
    engine::Time::set_scale(1.0f);
    set_shown(MsgPanel, false);
    if (count >= 1 && static_cast<std::size_t>(count) <= Instruction.size()) {
        set_shown(Instruction[static_cast<std::size_t>(count - 1)], false);
    }
    nextMsg = false;
    start_sequence(ShowNextMsg(count));
}

engine::Sequence GameTutorial::ShowNextMsg(std::int32_t shown) {
    co_await engine::wait::scaled_seconds(3.0);
    if (static_cast<std::size_t>(shown) == Instruction.size()) {
        core::GameManager::Instance().TaskComplete();
        co_return;
    }
    set_shown(MsgPanel, true);
    show_prompt(shown);
    nextMsg = true;
}

}  // namespace sortie::mission
