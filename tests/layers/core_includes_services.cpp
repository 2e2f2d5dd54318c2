// The core sits below the services: this include must not compile in a target that links the core.
#include "services/ad_manager.hpp"
