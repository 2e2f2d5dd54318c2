/*
 * Copies a file's stream buffer into a string, in binary mode so no bytes are translated.
 */
#include "read_text.hpp"

#include <fstream>
#include <sstream>

namespace sortie::testing {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace sortie::testing
