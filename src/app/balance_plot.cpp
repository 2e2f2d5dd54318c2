#include "app/balance_plot.hpp"

#include <plstream.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace sortie::app {
namespace {

/// One colour per skill line, on a white page: dark blue, orange, green, red, purple, brown.
constexpr std::array<std::array<int, 3>, 6> kLineColours{
    {{31, 119, 180}, {255, 127, 14}, {44, 160, 44}, {214, 39, 40}, {148, 103, 189}, {140, 86, 75}}};

std::string skill_label(double skill) {
    std::ostringstream text;
    text << "skill " << skill;
    return text.str();
}

struct Curve {
    std::vector<PLFLT> levels;
    std::vector<PLFLT> win_percent;
    std::vector<PLFLT> coins;
};

void draw_panel(plstream& pls, const std::map<double, Curve>& curves, double first, double last,
                double top, bool wins) {
    pls.col0(1);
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
        const PLINT colour = 2 + index % static_cast<int>(kLineColours.size());
        pls.col0(colour);
        pls.width(2.0);
        const std::vector<PLFLT>& values = wins ? curve.win_percent : curve.coins;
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

int on_plot_fault(const char* message) {
    plot_fault() = message != nullptr ? message : "unknown fault";
    return 0;
}

}  // namespace

std::optional<std::string> plot_format_problem(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".png" || extension == ".svg") {
        return std::nullopt;
    }
    return "--plot takes a file ending in .png or .svg, not \"" + file.string() + "\"";
}

void draw_balance_plot(const std::vector<BalanceRow>& rows, const std::filesystem::path& file) {
    if (const auto problem = plot_format_problem(file)) {
        throw std::runtime_error(*problem);
    }
    if (std::FILE* probe = std::fopen(file.c_str(), "wb")) {
        std::fclose(probe);
    } else {
        throw std::runtime_error("cannot write the plot to " + file.string());
    }
    std::map<double, Curve> curves;
    double first = 1.0;
    double last = 1.0;
    double most_coins = 0.0;
    if (!rows.empty()) {
        first = rows.front().level;
        last = rows.front().level;
    }
    for (const BalanceRow& row : rows) {
        Curve& curve = curves[row.skill];
        curve.levels.push_back(row.level);
        curve.win_percent.push_back(100.0 * row.win_rate());
        curve.coins.push_back(row.mean_coins_paid);
        first = std::min<double>(first, row.level);
        last = std::max<double>(last, row.level);
        most_coins = std::max(most_coins, row.mean_coins_paid);
    }

    plot_fault().clear();
    plsexit(on_plot_fault);
    auto pls = std::make_unique<plstream>();
    pls->sdev(file.extension() == ".png" ? "pngcairo" : "svg");
    pls->sfnam(file.c_str());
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
    draw_panel(*pls, curves, first, last, std::max(100.0, most_coins * 1.15), false);
    pls.reset();  // the picture is written when the stream ends
    if (!plot_fault().empty()) {
        throw std::runtime_error("the plot could not be drawn: " + plot_fault());
    }
}

}  // namespace sortie::app
