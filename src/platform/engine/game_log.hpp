#pragma once

#include <string_view>

namespace sortie::engine {

/// The running engine's log, for code that needs nothing else of the engine.
struct Log {
    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);
};

}  // namespace sortie::engine
