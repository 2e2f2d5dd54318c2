/*
 * Looks up a level's briefing text in a constant table. The position in the table is the level:
 * the first entry belongs to level 1, so inserting or removing an entry shifts the text of each
 * level after it. Long entries are split into adjacent literals, which the language joins, so a
 * missing comma between two briefings would merge them without an error.
 */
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

// The returned view points at a string literal, so it stays valid for the whole program and
// callers need not copy it.
std::string_view briefing_for(std::int32_t level) {
    // The lower bound is tested first, while the value is still signed; a negative level cast to
    // size_t would become a huge number. Levels 0 and 20 both give an empty view.
    if (level < 1 || static_cast<std::size_t>(level) > kBriefings.size()) {
        return {};
    }
    // Level 1 reads index 0 and level 19 reads index 18, the last one.
    return kBriefings[static_cast<std::size_t>(level - 1)];
}

}  // namespace sortie::mission
