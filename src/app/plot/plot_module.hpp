#pragma once

#include <cstddef>

// The balance curves are drawn by a module the command loads only when a picture is asked for, so
// the plotting library and the dozen libraries behind it cost no other start. Only plain C types
// cross between the two: each may carry its own C++ runtime.

/// One level's figures at one skill.
struct SortiePlotPoint {
    int level;
    double skill;
    double win_percent;
    double coins_paid;
};

/// Draws `count` points into `file` (a .png or .svg picture). Returns 0 when the picture is
/// written; otherwise writes why (cut to `problem_size` bytes, always ended) and returns 1.
using SortieDrawBalanceCurves = int (*)(const SortiePlotPoint* points, std::size_t count,
                                        const char* file, char* problem, std::size_t problem_size);

namespace sortie::app {

/// The module's file name, looked for beside the command and in its library directory.
inline constexpr const char* kPlotModuleName = "sortie-plot.so";
/// The name the module gives its drawing function.
inline constexpr const char* kDrawBalanceCurvesSymbol = "sortie_draw_balance_curves";

}  // namespace sortie::app
