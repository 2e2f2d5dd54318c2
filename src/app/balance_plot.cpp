#include "app/balance_plot.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "app/plot/plot_module.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

/// Where the module is looked for: beside the running program (the build tree, a bin/ beside
/// lib/sortie/ once installed), then in the installed library directory.
std::vector<fs::path> plot_module_places() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const fs::path here = self.parent_path();
    return {here / kPlotModuleName, here.parent_path() / "lib" / "sortie" / kPlotModuleName};
}

/// The loader's reason, which names the file itself.
std::string loader_error(const fs::path& place) {
    const char* message = dlerror();
    return message != nullptr ? std::string(message) : place.string() + ": cannot be loaded";
}

/// The module's drawing function, loaded once; the module stays loaded to the end.
SortieDrawBalanceCurves plot_module() {
    static const SortieDrawBalanceCurves draw = []() -> SortieDrawBalanceCurves {
        const std::vector<fs::path> places = plot_module_places();
        std::string tried;
        for (const fs::path& place : places) {
            std::string why = place.string() + ": missing";
            std::error_code absent;
            if (fs::exists(place, absent)) {
                // Found but not loadable (a library behind it missing, say): the loader says why.
                if (void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                    if (void* symbol = dlsym(module, kDrawBalanceCurvesSymbol)) {
                        return reinterpret_cast<SortieDrawBalanceCurves>(symbol);
                    }
                    why = loader_error(place);
                    dlclose(module);
                } else {
                    why = loader_error(place);
                }
            }
            tried += (tried.empty() ? "" : ", ") + why;
        }
        throw std::runtime_error("the plot cannot be drawn: the plotting module " +
                                 std::string(kPlotModuleName) + " is missing or cannot be loaded" +
                                 (tried.empty() ? std::string() : " (looked at " + tried + ")") +
                                 "; it is built and installed with sortie");
    }();
    return draw;
}

}  // namespace

std::optional<std::string> plot_format_problem(const fs::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".png" || extension == ".svg") {
        return std::nullopt;
    }
    return "--plot takes a file ending in .png or .svg, not \"" + file.string() + "\"";
}

void draw_balance_plot(const std::vector<BalanceRow>& rows, const fs::path& file) {
    if (const auto problem = plot_format_problem(file)) {
        throw std::runtime_error(*problem);
    }
    // Loaded first, so a missing module leaves no empty picture behind.
    const SortieDrawBalanceCurves draw = plot_module();
    if (std::FILE* probe = std::fopen(file.c_str(), "wb")) {
        std::fclose(probe);
    } else {
        throw std::runtime_error("cannot write the plot to " + file.string());
    }
    std::vector<SortiePlotPoint> points;
    points.reserve(rows.size());
    for (const BalanceRow& row : rows) {
        points.push_back({row.level, row.skill, 100.0 * row.win_rate(), row.mean_coins_paid});
    }
    std::array<char, 512> problem{};
    if (draw(points.data(), points.size(), file.c_str(), problem.data(), problem.size()) != 0) {
        throw std::runtime_error(problem.data());
    }
}

}  // namespace sortie::app
