/*
 * Draws two stacked panels, win rate and coins paid against level, with one line per skill, into a
 * PNG or SVG file through PLplot. The exported C function calls draw, which groups the points by
 * skill, sets up the stream and draws both panels. A PLplot fault waits in a static string and
 * becomes an exception only after the stream is destroyed; the exported function turns exceptions
 * into a message and status 1. The string is shared by the whole process, so two drawings must not
 * run at once.
 */
#include <plstream.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/plot/plot_module.hpp"

namespace sortie::app {
namespace {

/// One colour per skill line, on a white page: dark blue, orange, green, red, purple, brown.
constexpr std::array<std::array<int, 3>, 6> kLineColours{
    {{31, 119, 180}, {255, 127, 14}, {44, 160, 44}, {214, 39, 40}, {148, 103, 189}, {140, 86, 75}}};

// Default stream formatting drops trailing zeros: 0.5 gives "skill 0.5" and 1.0 gives "skill 1".
std::string skill_label(double skill) {
    std::ostringstream text;
    text << "skill " << skill;
    return text.str();
}

// Parallel arrays: entry i of each comes from the same point. The length of `levels` is used for
// the other two as well, so they must grow together.
struct Curve {
    std::vector<PLFLT> levels;
    std::vector<PLFLT> win_percent;
    std::vector<PLFLT> coins;
};

void draw_panel(plstream& pls, const std::map<double, Curve>& curves, double first, double last,
                double top, bool wins) {
    pls.col0(1);
    // Half a level is added on each side, so a single level still gets an axis with some width:
    // levels 3 to 3 give 2.5 to 3.5.
    pls.env(first - 0.5, last + 0.5, 0.0, top, 0, 0);
    pls.lab("Level", wins ? "Won (%)" : "Coins paid per play",
            wins ? "Difficulty curve: how often a player wins each level"
                 : "Coin curve: what a level pays, averaged over every play");
    std::vector<std::string> labels;
    std::vector<PLINT> options;
    std::vector<PLINT> colours;
    std::vector<PLINT> styles;
    std::vector<PLFLT> widths;
    std::vector<PLINT> symbol_colours;
    std::vector<PLFLT> symbol_scales;
    std::vector<PLINT> symbol_numbers;
    std::vector<const char*> symbols;
    int index = 0;
    for (const auto& [skill, curve] : curves) {
        // Colours 0 and 1 are the page and the text, so lines start at 2. A seventh skill (index
        // 6) wraps round to colour 2 again.
        const PLINT colour = 2 + index % static_cast<int>(kLineColours.size());
        pls.col0(colour);
        pls.width(2.0);
        const std::vector<PLFLT>& values = wins ? curve.win_percent : curve.coins;
        // Points are joined in the order they arrived; nothing sorts them by level, so each
        // skill's points must be supplied in level order.
        pls.line(static_cast<PLINT>(curve.levels.size()), curve.levels.data(), values.data());
        pls.string(static_cast<PLINT>(curve.levels.size()), curve.levels.data(), values.data(),
                   "#(728)");
        labels.push_back(skill_label(skill));
        options.push_back(PL_LEGEND_LINE | PL_LEGEND_SYMBOL);
        colours.push_back(colour);
        styles.push_back(1);
        widths.push_back(2.0);
        symbol_colours.push_back(colour);
        symbol_scales.push_back(1.0);
        symbol_numbers.push_back(1);
        symbols.push_back("#(728)");
        ++index;
    }
    pls.width(1.0);
    // Collected only once `labels` is complete, because a growing vector can move its strings and
    // leave these pointers dangling.
    std::vector<const char*> texts;
    for (const std::string& label : labels) {
        texts.push_back(label.c_str());
    }
    std::vector<PLINT> text_colours(labels.size(), 1);
    PLFLT legend_width = 0.0;
    PLFLT legend_height = 0.0;
    pls.legend(
        &legend_width, &legend_height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
        PL_POSITION_LEFT | (wins ? PL_POSITION_BOTTOM : PL_POSITION_TOP) | PL_POSITION_INSIDE, 0.02,
        0.02, 0.08, 0, 1, 1, 0, 0, static_cast<PLINT>(labels.size()), options.data(), 1.0, 0.9, 2.0,
        0.0, text_colours.data(), texts.data(), nullptr, nullptr, nullptr, nullptr, colours.data(),
        styles.data(), widths.data(), symbol_colours.data(), symbol_scales.data(),
        symbol_numbers.data(), symbols.data());
}

// PLplot ends the process on a fault of its own unless its handler says to go on; the fault is
// kept and reported once the stream has ended.
std::string& plot_fault() {
    static std::string fault;
    return fault;
}

// The zero return is what tells PLplot to go on. A later fault replaces an earlier one, so the
// last is reported.
int on_plot_fault(const char* message) {
    plot_fault() = message != nullptr ? message : "unknown fault";
    return 0;
}

void draw(const SortiePlotPoint* points, std::size_t count, const char* file) {
    std::map<double, Curve> curves;
    // With no points both ends stay at 1, which gives an empty level axis from 0.5 to 1.5.
    double first = 1.0;
    double last = 1.0;
    double most_coins = 0.0;
    if (count > 0) {
        first = points[0].level;
        last = points[0].level;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const SortiePlotPoint& point = points[i];
        // The first point of a skill creates its curve. The map is ordered by skill, so colours
        // and legend entries run from the lowest skill up and match between the panels.
        Curve& curve = curves[point.skill];
        curve.levels.push_back(point.level);
        curve.win_percent.push_back(point.win_percent);
        curve.coins.push_back(point.coins_paid);
        first = std::min<double>(first, point.level);
        last = std::max<double>(last, point.level);
        most_coins = std::max(most_coins, point.coins_paid);
    }
    const std::string name = file;
    // Only a lower-case ".png" ending selects PNG; any other name, "curve.PNG" included, is drawn
    // as SVG.
    const bool png = name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;

    plot_fault().clear();
    plsexit(on_plot_fault);
    auto pls = std::make_unique<plstream>();
    // The device, file name, page size and panel split must be set before `init`, which opens the
    // device with them.
    pls->sdev(png ? "pngcairo" : "svg");
    pls->sfnam(file);
    pls->spage(0.0, 0.0, 1000, 900, 0, 0);
    pls->scolbg(255, 255, 255);
    pls->scol0(1, 40, 40, 40);
    for (std::size_t i = 0; i < kLineColours.size(); ++i) {
        pls->scol0(static_cast<PLINT>(2 + i), kLineColours[i][0], kLineColours[i][1],
                   kLineColours[i][2]);
    }
    pls->ssub(1, 2);
    pls->init();
    pls->schr(0.0, 0.9);
    draw_panel(*pls, curves, first, last, 105.0, true);
    // The coin axis gets 15 percent of headroom but never ends below 100: a peak of 200 gives 230,
    // a peak of 40 gives 100.
    draw_panel(*pls, curves, first, last, std::max(100.0, most_coins * 1.15), false);
    pls.reset();  // the picture is written when the stream ends
    if (!plot_fault().empty()) {
        throw std::runtime_error("the plot could not be drawn: " + plot_fault());
    }
}

}  // namespace
}  // namespace sortie::app

extern "C" __attribute__((visibility("default"))) int sortie_draw_balance_curves(
    const SortiePlotPoint* points, std::size_t count, const char* file, char* problem,
    std::size_t problem_size) {
    // Nothing may unwind into the command, which may run another C++ runtime.
    std::string why;
    try {
        sortie::app::draw(points, count, file);
        return 0;
    } catch (const std::exception& error) {
        why = error.what();
    } catch (...) {
        why = "the plot could not be drawn";
    }
    if (problem != nullptr && problem_size > 0) {
        // One byte is kept for the terminator, so a 16-byte buffer takes at most 15 bytes of text.
        // The test for a zero size keeps this subtraction from wrapping.
        const std::size_t length = std::min(why.size(), problem_size - 1);
        std::memcpy(problem, why.data(), length);
        problem[length] = '\0';
    }
    return 1;
}
