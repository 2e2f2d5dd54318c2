#pragma once

#include <memory>
#include <utility>

#include "client/client.hpp"
#include "fresh_engine.hpp"
#include "game/content_dir.hpp"
#include "game/game_components.hpp"
#include "platform/engine/scene_file.hpp"
#include "temp_dir.hpp"

namespace sortie::client {

/// The shipped scenes with a data directory of the test's own, as the window program sets them up;
/// open_window() starts the window offscreen at the splash screen, as the game starts.
class ShippedGameTest : public testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        host().set_data_path(data_.path());
        host().scenes().set_source(std::make_shared<engine::SceneFileSource>(
            game::default_scene_dir(), game::game_component_registry()));
    }
    void TearDown() override {
        window_.reset();
        FreshEngineTest::TearDown();
    }

    void open_window() {
        ClientOptions options;
        options.offscreen = true;
        options.first_scene = "SplashScreen";
        window_ = std::make_unique<Client>(engine(), std::move(options));
    }

    testing::TempDir data_;
    std::unique_ptr<Client> window_;
};

}  // namespace sortie::client
