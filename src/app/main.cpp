#include <openssl/crypto.h>

#include <iostream>

#include "app/command.hpp"

int main(int argc, char** argv) {
    // The game only digests its save; reading the system's OpenSSL configuration cost every start
    // more than the rest of `sortie state` together.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    return sortie::app::run_command({argv + 1, argv + argc}, std::cout, std::cerr);
}
