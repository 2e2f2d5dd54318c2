#include "app/scene_levels.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace sortie::app {
namespace {

// The count is read past everything but the controller's level list, so the cases put that list
// beside what is skipped: waves inside levels, templates, other components, a nested controller.
TEST(ShippedLevelCount, ReadsTheControllersLevels) {
    struct Case {
        const char* scene;
        std::optional<std::int32_t> count;
    };
    const std::vector<Case> cases = {
        {R"({"objects": [{"name": "Game", "components": [{"type": "GameController",
              "Levels": [{"Waves": [{"type": "x", "children": []}]}, {}, {"Levels": [1, 2]}]}]}],
            "templates": [{"components": [{"type": "GameController", "Levels": [{}]}]}]})",
         3},
        {R"({"objects": [{"name": "Game", "components": [{"type": "GameController",
              "Levels": [{}, {}, {}], "PlayableLevels": 2}]}]})",
         2},
        {R"({"objects": [{"components": [{"type": 5}, {"type": "Camera", "Levels": [{}]}]},
              {"children": [{"components": [{"type": "GameController", "Levels": [{}, {}]}]}]}]})",
         2},
        {R"({"objects": [{"components": [{"type": "GameController", "Levels": 4}]}]})",
         std::nullopt},
        {R"({"objects": {"components": []}})", std::nullopt},
        {R"({"objects": [)", std::nullopt},
    };
    for (const Case& c : cases) {
        const testing::TempDir temp;
        std::ofstream(temp / "GamePlay.json") << c.scene;
        EXPECT_EQ(shipped_level_count(temp.path()), c.count) << c.scene;
    }
    const testing::TempDir empty;
    EXPECT_EQ(shipped_level_count(empty.path()), std::nullopt);
}

}  // namespace
}  // namespace sortie::app
