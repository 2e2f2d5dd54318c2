#pragma once

#include <string_view>

#include "platform/kits/shooter/player.hpp"

namespace sortie::mission {

/// The kit's player as this game fields it: its death and every frame it spends out of hit points
/// count as the level's loss, and its restart command retries the level with the same layout.
/// Scenes are authored against the kit, so this takes over the kit's own name in the game's
/// registry; the kit's player itself knows nothing of levels.
class GamePlayer : public kits::ShooterPlayer {
  public:
    static constexpr std::string_view kTypeName = kits::ShooterPlayer::kTypeName;

  protected:
    void report_frame() override;
    void report_death() override;
    void report_restart() override;
};

}  // namespace sortie::mission
