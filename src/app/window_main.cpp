/*
 * Hands the arguments after the program name to run_window and returns its result.
 */
#include <iostream>

#include "app/window_command.hpp"

int main(int argc, char** argv) {
    return sortie::app::run_window({argv + 1, argv + argc}, std::cout, std::cerr);
}
