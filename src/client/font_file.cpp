/*
 * Finds the font file for the window's texts. The environment's choice comes first, then the path
 * set at build time, then fontconfig's match, and the first usable one is returned. When none is
 * left it throws, so a caller never gets an empty path.
 */
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "client/client.hpp"

namespace sortie::client {

namespace fs = std::filesystem;

namespace {

// The error_code form makes a failed lookup return false instead of throwing.
bool readable_file(const fs::path& file) {
    std::error_code error;
    return !file.empty() && fs::is_regular_file(file, error);
}

/// DejaVu Sans as fontconfig finds it, or empty.
fs::path fontconfig_font() {
    if (FcInit() == FcFalse) {
        return {};
    }
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book")), &FcPatternDestroy);
    if (!pattern) {
        return {};
    }
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
        FcFontMatch(nullptr, pattern.get(), &result), &FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
        file == nullptr) {
        return {};
    }
    // The string belongs to the match, so it is copied into the path before the match is
    // destroyed.
    return fs::path(reinterpret_cast<const char*>(file));
}

}  // namespace

fs::path default_font_file() {
    if (const char* chosen = std::getenv("SORTIE_FONT"); chosen != nullptr && *chosen != '\0') {
        // A bad explicit choice is an error, not a reason to fall back silently to another font.
        if (!readable_file(chosen)) {
            throw std::runtime_error(std::string("the font file $SORTIE_FONT names (") + chosen +
                                     ") cannot be read");
        }
        return chosen;
    }
    if (const fs::path configured = SORTIE_FONT_FILE; readable_file(configured)) {
        return configured;
    }
    if (const fs::path found = fontconfig_font(); readable_file(found)) {
        return found;
    }
    throw std::runtime_error(
        "no font for the window's texts: install DejaVu Sans (Debian: fonts-dejavu-core) or set "
        "SORTIE_FONT to a TrueType file");
}

}  // namespace sortie::client
