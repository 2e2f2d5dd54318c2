/*
 * Checks that a DesignerGaps reporter logs a given problem once, however many frames repeat it.
 * One reporter gets its messages with and without a scene object, then the same text for a second
 * object, and the whole log is compared in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/designer_gaps.hpp"
#include "fresh_engine.hpp"
#include "platform/engine/scene_object.hpp"

namespace sortie::core {
namespace {

using ::testing::ElementsAre;

class DesignerGapsTest : public testing::FreshEngineTest {};

TEST_F(DesignerGapsTest, EachFormNamesTheComponentAndItsObjectAndIsWrittenOnce) {
    engine::SceneObject& gate = engine().create_object("Gate");
    // Parented to Gate so that the line has to give the path, "Gate/Post".
    engine::SceneObject& post = engine().create_object("Post", &gate);
    DesignerGaps gaps("Barrier");
    // Twelve reports in three rounds leave four lines; the object is part of what makes a report
    // new.
    for (int frame = 0; frame < 3; ++frame) {
        gaps.report("Height", "is below 0");
        gaps.report(post, "Height", "is below 0");
        gaps.report("no Player in the scene to stop");
        gaps.report(post, "the barrier has no arm to lower");
    }
    // Another object with the same problem is a line of its own.
    gaps.report(gate, "the barrier has no arm to lower");
    EXPECT_THAT(log_lines(), ElementsAre("[error] Barrier: Height is below 0",
                                         "[error] Barrier on \"Gate/Post\": Height is below 0",
                                         "[error] Barrier: no Player in the scene to stop",
                                         "[error] Barrier on \"Gate/Post\": the barrier has no arm "
                                         "to lower",
                                         "[error] Barrier on \"Gate\": the barrier has no arm to "
                                         "lower"));
}

}  // namespace
}  // namespace sortie::core
