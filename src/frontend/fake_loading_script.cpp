/*
 * Runs a timed cover: enabling resets the clock and picks a random background, each update moves
 * the slider, and the end either loads a scene or hides the object. The destination is a static
 * that is set before the cover is shown and cleared when it is disabled, so it serves one showing.
 * The ad counter is static too and carries over from one showing to the next.
 */
#include "frontend/fake_loading_script.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"
#include "services/ad_manager.hpp"

namespace sortie::frontend {

std::string FakeLoadingScript::sceneNameToLoad;
std::int32_t FakeLoadingScript::adCount = 0;

namespace {
// Both statics belong to the class, so making a new component does not clear them; this callback
// does. The constant exists so that the registration runs during static initialisation.
const bool class_wide_reset_registered = engine::Engine::register_class_wide_reset([] {
    FakeLoadingScript::sceneNameToLoad.clear();
    FakeLoadingScript::adCount = 0;
});
}  // namespace

void FakeLoadingScript::describe(engine::Fields& fields) {
    fields("maxLoadingTime", maxLoadingTime);
    fields("bgImage", bgImage);
    fields("arrayOfBg", arrayOfBg);
    fields("loadingSlider", loadingSlider);
    fields("mr_bannerObject", mr_bannerObject);
}

void FakeLoadingScript::on_enable() {
    // The showing's own state comes first, so a gap in the pictures cannot leave the previous
    // showing's end in place.
    remainingTime = maxLoadingTime;
    stop = false;
    adStop = false;
    if (arrayOfBg.empty()) {
        gaps_.report("arrayOfBg", "is empty; the background picture is left as it is");
    } else if (engine::Image* background = bgImage.get()) {
        // The list is not empty in this branch, so the size handed to the random pick is at least
        // 1.
        const int pick = engine::Random::range(static_cast<int>(arrayOfBg.size()));
        background->sprite = arrayOfBg[static_cast<std::size_t>(pick)];
    } else {
        gaps_.report("bgImage", "is not set");
    }
    if (engine::SceneObject* banner = mr_bannerObject.get()) {
        banner->set_active(true);
    }
}

void FakeLoadingScript::on_update() {
    if (stop) {
        return;
    }
    remainingTime -= engine::Time::delta();
    // With maxLoadingTime 4 and 1 second remaining, left is 0.25, the slider shows 0.75 and
    // percent is 75, which is where the ad step begins.
    const float left = remainingTime / maxLoadingTime;
    if (engine::Slider* bar = loadingSlider.get()) {
        bar->set_value(1.0f - left);
    } else {
        gaps_.report("loadingSlider", "is not set");
    }
    const float percent = 100.0f - left * 100.0f;
    // The condition stays true for the rest of the showing, so adStop makes the count go up once
    // per showing and not once per frame.
    if (percent >= 75.0f && !adStop) {
        adStop = true;
        ++adCount;
        // Every second cover that gets this far offers an ad, and only one that is ready.
        if (adCount % 2 == 0 && services::AdManager::isInterstitialAvailable()) {
            services::AdManager::ShowInterstitial();
        }
    }
    if (percent >= 90.0f) {
        if (engine::SceneObject* banner = mr_bannerObject.get(); banner && banner->active_self()) {
            banner->set_active(false);
        }
    }
    if (remainingTime > 0.0f) {
        return;
    }
    // Set before either ending, so later updates return at once and the scene load is requested a
    // single time.
    stop = true;
    if (sceneNameToLoad.empty()) {
        object().set_active(false);
    } else {
        engine::SceneLoader::load_in_background(sceneNameToLoad);
    }
}

void FakeLoadingScript::on_disable() {
    // Without this, a later showing that sets no destination would load the previous scene again.
    sceneNameToLoad.clear();
    if (engine::SceneObject* banner = mr_bannerObject.get()) {
        banner->set_active(false);
    }
}

}  // namespace sortie::frontend
