#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/balance_sweep.hpp"

namespace sortie::app {

/// Why `file` cannot take a plot (its name ends neither in .png nor in .svg), if it cannot.
[[nodiscard]] std::optional<std::string> plot_format_problem(const std::filesystem::path& file);

/// Draws the difficulty curve (win rate per level, one line per skill) above the coin curve
/// (coins paid per play, per level and skill) into `file`, a PNG or an SVG picture. Throws
/// std::runtime_error when the file cannot be written.
void draw_balance_plot(const std::vector<BalanceRow>& rows, const std::filesystem::path& file);

}  // namespace sortie::app
