#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/ads/sdk.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/ui.hpp"
#include "services/ad_manager.hpp"
#include "temp_dir.hpp"

namespace sortie::frontend::testing {

/// Fills a designer-set reference the way a scene file does, for fields the component keeps
/// private.
inline void set_reference(engine::Component& component, std::string_view field,
                          engine::SceneObject& target) {
    struct Setter : engine::FieldsIgnoringAll {
        std::string_view field;
        engine::SceneObject* target = nullptr;

      protected:
        void visit(std::string_view name, engine::ObjectRef& value) override {
            if (name == field) {
                value = target;
            }
        }
    } setter;
    setter.field = field;
    setter.target = &target;
    component.describe(setter);
}

inline void set_reference(engine::Component& component, std::string_view field,
                          engine::Component& target) {
    struct Setter : engine::FieldsIgnoringAll {
        std::string_view field;
        engine::Component* target = nullptr;

      protected:
        void visit(std::string_view name, const engine::ComponentRefField& value) override {
            if (name == field) {
                EXPECT_TRUE(value.assign(target)) << field;
            }
        }
    } setter;
    setter.field = field;
    setter.target = &target;
    component.describe(setter);
}

/// A fresh engine whose data directory is a scratch folder, so the save file is real and private.
class FrontendTest : public sortie::testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        host().set_data_path(dir_.path());
    }

    /// A fresh engine and fresh class-wide values in the middle of a test, as for a new process.
    void restart() const {
        engine::Engine::reset();
        host().set_data_path(dir_.path());
    }

    engine::SceneObject& object(std::string name, engine::SceneObject* parent = nullptr,
                                bool active = true) {
        engine::SceneObject& made = engine().create_object(std::move(name), parent);
        made.set_active(active);
        return made;
    }

    /// A component on a new object that stays inactive until `show` is called, so its fields can
    /// be filled before it is first enabled.
    template <class T>
    T& hidden(std::string name) {
        return object(std::move(name), nullptr, false).add_component<T>();
    }

    template <class T>
    T& ui(std::string name, engine::SceneObject* parent = nullptr) {
        return object(std::move(name), parent).add_component<T>();
    }

    /// A button that calls `handler` on `target`'s component of kind `component` when pressed.
    engine::Button& button(std::string name, engine::SceneObject& target,
                           std::string_view component, std::string_view handler,
                           engine::HandlerArgument argument = {},
                           engine::SceneObject* parent = nullptr) {
        auto& made = ui<engine::Button>(std::move(name), parent);
        made.on_press.push_back(engine::PressEntry{engine::ObjectRef(target),
                                                   std::string(component), std::string(handler),
                                                   std::move(argument)});
        return made;
    }

    /// A started ad manager over the simulated SDK with one full-screen and one rewarded unit,
    /// every answer delivered: both formats are ready.
    void ads_online() {
        engine::SceneObject& holder = engine().create_object("AdManager");
        {
            const engine::Engine::ConstructionBatch batch(engine());
            auto& manager = holder.add_component<services::AdManager>();
            manager.Android_arrayOfInterstitialID = {"test-interstitial"};
            manager.Android_arrayOfRewardedVideoID = {"test-rewarded"};
        }
        deliver_ads();
    }

    /// Lets the SDK answer everything asked so far and the game hear it, a few rounds deep.
    void deliver_ads() const {
        for (int round = 0; round < 3; ++round) {
            ads::Sdk::current().settle();
            engine().step();
        }
    }

    [[nodiscard]] engine::Preferences& prefs() const { return engine().preferences(); }

    /// Runs whole frames for `seconds` of real time.
    void run_for(double seconds) const { engine().run_for(seconds); }

    [[nodiscard]] bool logged(const std::string& line) const {
        for (const auto& seen : log_lines()) {
            if (seen == line) {
                return true;
            }
        }
        return false;
    }

    sortie::testing::TempDir dir_;
};

}  // namespace sortie::frontend::testing
