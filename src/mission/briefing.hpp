#pragma once

#include <cstdint>
#include <string_view>

namespace sortie::mission {

/// The briefing of a level, exactly as the players read it; empty for a level without one.
[[nodiscard]] std::string_view briefing_for(std::int32_t level);

}  // namespace sortie::mission
