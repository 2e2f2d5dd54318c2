// The control for the probe beside it: the same target set-up, an include along the order.
#include "core/game_manager.hpp"
