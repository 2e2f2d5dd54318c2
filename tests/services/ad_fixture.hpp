#pragma once

#include <string>
#include <vector>

#include "platform/ads/sdk.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "service_test.hpp"
#include "services/ad_manager.hpp"

namespace sortie::services {

/// A running ad manager over the simulated SDK, with instant loads unless a test says otherwise.
class AdManagerTest : public ServiceTest {
  public:
    struct Units {
        std::vector<BannerData> banners;
        std::vector<std::string> interstitials;
        std::vector<std::string> rewarded;
    };

  protected:
    [[nodiscard]] static ads::Sdk& sdk() { return ads::Sdk::current(); }

    /// Unit `id` fails its first `failures` loads.
    static void fail_first(const std::string& id, int failures) {
        ads::SdkProfile profile = sdk().profile();
        profile.units[id].failure_streak = failures;
        sdk().set_profile(profile);
    }
    static void fail_always(const std::string& id) {
        ads::SdkProfile profile = sdk().profile();
        profile.units[id].fill_rate = 0.0;
        sdk().set_profile(profile);
    }

    /// Places a manager holding `units`; it starts the SDK when it first runs, like the scenes.
    AdManager& add_manager(const Units& units, bool auto_initialize = true) {
        engine::SceneObject& object = engine().create_object("AdManager");
        const engine::Engine::ConstructionBatch batch(engine());
        AdManager& manager = object.add_component<AdManager>();
        manager.isAutoInitialize = auto_initialize;
        manager.Android_arrayOfBannerID = units.banners;
        manager.Android_arrayOfInterstitialID = units.interstitials;
        manager.Android_arrayOfRewardedVideoID = units.rewarded;
        return manager;
    }

    /// Lets the SDK answer everything asked so far and the game hear it, a few rounds deep.
    void deliver(int rounds = 3) {
        for (int round = 0; round < rounds; ++round) {
            sdk().settle();
            engine().step();
        }
    }

    /// Runs frames for `seconds` of real time, the SDK answering before each one, so every answer
    /// is heard in the frame after it was asked for, whatever the machine's speed.
    void advance(double seconds) {
        const double until = engine::Engine::current().clock().real_now + seconds;
        while (engine().clock().real_now + 1e-9 < until) {
            sdk().settle();
            engine().step();
        }
    }

    /// A started manager with every answer delivered.
    AdManager& start(const Units& units) {
        AdManager& manager = add_manager(units);
        deliver();
        return manager;
    }

    [[nodiscard]] static std::vector<ads::RequestRecord> requests_for(const std::string& unit) {
        std::vector<ads::RequestRecord> found;
        for (const ads::RequestRecord& record : sdk().requests()) {
            if (record.unit_id == unit) {
                found.push_back(record);
            }
        }
        return found;
    }

    [[nodiscard]] static std::vector<ads::BannerSnapshot> visible_banners() {
        std::vector<ads::BannerSnapshot> visible;
        for (const ads::BannerSnapshot& view : sdk().banners()) {
            if (view.visible) {
                visible.push_back(view);
            }
        }
        return visible;
    }
};

}  // namespace sortie::services
