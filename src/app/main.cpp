/*
 * Hands the words after the program name to the command.
 */
#include <iostream>

#include "app/command.hpp"

int main(int argc, char** argv) {
    return sortie::app::run_command({argv + 1, argv + argc}, std::cout, std::cerr);
}
