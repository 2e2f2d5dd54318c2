// What only the program around the game sets (scenes, screen, data path, input) is out of game
// code's reach: this include must not compile in a target that links the core.
#include "platform/host/engine_host.hpp"
