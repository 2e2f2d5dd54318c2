#pragma once

#include <filesystem>
#include <string>

namespace sortie::engine {

/// What the game may read or set about the display.
struct ScreenFacts {
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    int width = 1280;
    int height = 720;
    float dots_per_inch = 160.0f;
    int sleep_timeout = kSystemSetting;
    int refresh_rate = 60;
};

/// What the game may read or set about the running application.
struct ApplicationFacts {
    std::string identifier = "com.sortie.game";
    std::string version = "0.1.0";
    int target_frame_rate = -1;
    std::filesystem::path data_path;
    bool quit_requested = false;
};

}  // namespace sortie::engine
