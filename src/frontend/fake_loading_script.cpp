#include "frontend/fake_loading_script.hpp"

#include "platform/engine/engine.hpp"

namespace sortie::frontend {

std::string FakeLoadingScript::sceneNameToLoad;
std::int32_t FakeLoadingScript::adCount = 0;

namespace {
const bool class_wide_reset_registered = engine::Engine::register_class_wide_reset([] {
    FakeLoadingScript::sceneNameToLoad.clear();
    FakeLoadingScript::adCount = 0;
});
}  // namespace

}  // namespace sortie::frontend
