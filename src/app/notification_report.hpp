#pragma once

#include <filesystem>
#include <ostream>

#include "platform/storage/json.hpp"

namespace sortie::app {

/// The reminders still to come in `data_dir`, earliest first, as `sortie state --json` lists
/// them: [{"title", "message", "delay_seconds", "due"}, ...]. Reads only.
[[nodiscard]] storage::Json notifications_json(const std::filesystem::path& data_dir);

/// The same list as text lines for `sortie state`.
void print_notifications(const std::filesystem::path& data_dir, std::ostream& out);

}  // namespace sortie::app
