#pragma once

#include "fresh_engine.hpp"

namespace sortie::services {

/// A fresh engine per test that a test may reset again (to run a table of cases, or to launch
/// twice).
using ServiceTest = testing::FreshEngineTest;

}  // namespace sortie::services
