#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

namespace sortie::app {

/// `sortie state`: a summary a player understands, then the save record, every stored preference
/// and the pending reminders, as text or (`json`) as one JSON object. Reads only: creates,
/// changes and logs nothing, beside a running game too. Returns 1 when the next run would fail,
/// 0 otherwise (damage the next run repairs by itself is reported).
int run_state(const std::optional<std::filesystem::path>& data_dir_flag, bool json,
              std::ostream& out, std::ostream& err);

}  // namespace sortie::app
