/*
 * Lists a playable unit's object and its controls under their field names.
 */
#include "mission/player_attributes.hpp"

namespace sortie::mission {

void Player_Attributes::describe(engine::Fields& fields) {
    fields("PlayerObject", PlayerObject);
    fields("PlayerControls", PlayerControls);
}

}  // namespace sortie::mission
