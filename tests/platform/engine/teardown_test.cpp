#include <gtest/gtest.h>

#include <cstdlib>

#include "fresh_engine.hpp"
#include "platform/engine/services.hpp"

namespace sortie::engine {
namespace {

using sortie::testing::FreshEngineTest;

Engine* g_reached = nullptr;
int g_reached_count = 0;

void note_engine() {
    g_reached = &Engine::current();
    ++g_reached_count;
    Log::info("gone");
}

/// Reaches for the engine from its destructor, as a component that tidies up after itself does.
struct Tidy : Component {
    static constexpr std::string_view kTypeName = "Tidy";
    ~Tidy() override { note_engine(); }
};

struct TidyLocal {
    TidyLocal() = default;
    TidyLocal(const TidyLocal&) = delete;
    TidyLocal& operator=(const TidyLocal&) = delete;
    ~TidyLocal() { note_engine(); }
};

class TeardownTest : public FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        g_reached = nullptr;
        g_reached_count = 0;
    }

    void build_tidy_world() {
        Tidy& tidy = engine().create_object("Tidy").add_component<Tidy>();
        tidy.start_sequence([]() -> Sequence {
            TidyLocal local;
            for (;;) {
                co_await wait::next_frame();
            }
        });
        engine().step();
    }
};

TEST_F(TeardownTest, DestructorsDuringResetReachTheEngineGoingAwayNotANewOne) {
    build_tidy_world();
    Engine* old_engine = &engine();
    Engine& fresh = Engine::reset();
    EXPECT_EQ(g_reached_count, 2) << "the sequence's local and the component";
    EXPECT_EQ(g_reached, old_engine);
    EXPECT_TRUE(fresh.logger().lines().empty()) << "nothing of the old world leaked into the new";
}

TEST_F(TeardownTest, EngineAtExitTearsDownOnceAndCleanly) {
    EXPECT_EXIT(
        {
            build_tidy_world();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sortie::engine
