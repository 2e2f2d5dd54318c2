#include <emscripten/emscripten.h>

#include "platform/device/link_opener.hpp"
#include "platform/engine/game_log.hpp"

namespace sortie::device {
namespace {

// The page's own way to open a link: a new tab, with no hold on this page. The link arrives as a
// string argument and is never evaluated.
EM_JS(int, open_in_new_tab, (const char* link), {
    try {
        window.open(UTF8ToString(link), "_blank", "noopener");
        return 1;
    } catch (error) {
        return 0;
    }
});

}  // namespace

bool LinkOpener::launch(const std::string& link) const {
    if (open_in_new_tab(link.c_str()) == 0) {
        engine::Log::error("Could not open " + link + " in a new tab");
        return false;
    }
    return true;
}

}  // namespace sortie::device
