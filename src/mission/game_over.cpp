/*
 * Lists a game-over entry's sprite and text under their field names.
 */
#include "mission/game_over.hpp"

namespace sortie::mission {

void GameOver::describe(engine::Fields& fields) {
    fields("Icon", Icon);
    fields("Reason", Reason);
}

}  // namespace sortie::mission
