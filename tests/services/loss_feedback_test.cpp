/*
 * Installs the loss feedback, reports the same lost level twice, and checks that only one
 * interstitial request and one 100 ms vibration follow.
 */
#include "services/loss_feedback.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "core/loss_feedback.hpp"
#include "service_test.hpp"
#include "services/ad_manager.hpp"
#include "services/vibration.hpp"

namespace sortie::services {
namespace {

using ::testing::ElementsAre;

class LossFeedbackTest : public ServiceTest {
  protected:
    void TearDown() override {
        // Puts an empty feedback in place before the base class resets the engine, so a loss in a
        // later test does not set off ads or vibration.
        core::set_loss_feedback({});
        ServiceTest::TearDown();
    }
};

TEST_F(LossFeedbackTest, ALostLevelShowsOneFullScreenAdAndBuzzesOnce) {
    install_loss_feedback();
    core::GameManager::Instance().GameLoose(0);
    core::GameManager::Instance().GameLoose(0);  // the same loss reported again sets off nothing

    EXPECT_EQ(AdManager::interstitial_requests(), 1);
    EXPECT_THAT(Vibration::vibrations(), ElementsAre(100));
}

}  // namespace
}  // namespace sortie::services
