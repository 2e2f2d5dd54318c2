#include <stdexcept>
#include <string>
#include <system_error>

#include "client/client.hpp"

namespace sortie::client {

namespace fs = std::filesystem;

// In the browser the font is one of the page's packaged files.
fs::path default_font_file() {
    const fs::path packaged = SORTIE_FONT_FILE;
    std::error_code error;
    if (!fs::is_regular_file(packaged, error)) {
        throw std::runtime_error("the page's font (" + packaged.string() +
                                 ") is not among its packaged files");
    }
    return packaged;
}

}  // namespace sortie::client
