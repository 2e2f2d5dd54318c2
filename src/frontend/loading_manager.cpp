#include "frontend/loading_manager.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"
#include "services/ad_manager.hpp"

namespace sortie::frontend {

void loadingManager::describe(engine::Fields& fields) {
    fields("ShowAdCall", ShowAdCall);
    fields("LoadingTime", LoadingTime);
    fields("CurrentTime", CurrentTime);
    fields("loadingSlider", loadingSlider);
    fields("NextScen", NextScen);
}

void loadingManager::on_enable() {
    // A second enabling restarts the clock only: a load already under way is not started again.
    CurrentTime = 0.0f;
    adShow = false;
}

void loadingManager::on_update() {
    if (isLoading) {
        return;
    }
    // The bar shows the time before this frame, so the frame that starts the load still reads
    // below full.
    const float shown = CurrentTime / LoadingTime;
    if (engine::Slider* bar = loadingSlider.get()) {
        bar->set_value(shown);
    } else {
        gaps_.report("loadingSlider", "is not set; the scene still loads when the time is up");
    }
    CurrentTime += engine::Time::delta();
    if (ShowAdCall && !adShow && shown >= 0.7f) {
        adShow = true;
        services::AdManager::ShowInterstitial();
    }
    if (CurrentTime >= LoadingTime) {
        engine::SceneLoader::load_in_background(scene_name(NextScen));
        isLoading = true;
    }
}

}  // namespace sortie::frontend
