/*
 * Checks what the host reports about the display and the application before storing it in the
 * engine's services. Each setter writes only after its check passes, so a refused value leaves no
 * partial change behind.
 */
#include "platform/host/engine_host.hpp"

#include <cmath>
#include <string>

namespace sortie::engine {

void EngineHost::set_screen_size(int width, int height) {
    // One bad side refuses the pair: 1920x0 leaves the stored width as it was too.
    if (width <= 0 || height <= 0) {
        logger().error("Screen size " + std::to_string(width) + "x" + std::to_string(height) +
                       " refused: each side must be above 0");
        return;
    }
    engine_.services_.screen.width = width;
    engine_.services_.screen.height = height;
}

void EngineHost::set_dots_per_inch(float dots_per_inch) {
    // The finite test turns away NaN and infinity, while 0 passes and is stored as it is.
    if (!(std::isfinite(dots_per_inch) && dots_per_inch >= 0.0f)) {
        logger().error("Screen density " + std::to_string(dots_per_inch) +
                       " dpi refused: it must be above 0, or 0 for none reported");
        return;
    }
    engine_.services_.screen.dots_per_inch = dots_per_inch;
}

void EngineHost::set_refresh_rate(int rate) {
    if (rate <= 0) {
        logger().error("Refresh rate " + std::to_string(rate) + " refused: it must be above 0");
        return;
    }
    engine_.services_.screen.refresh_rate = rate;
}

void EngineHost::set_identifier(std::string identifier) {
    if (identifier.empty()) {
        logger().error("An empty application identifier refused");
        return;
    }
    engine_.services_.application.identifier = std::move(identifier);
}

}  // namespace sortie::engine
