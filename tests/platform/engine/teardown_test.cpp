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

/// Takes another object with it when its memory goes, as a component owning a helper object does.
struct Takes : Component {
    static constexpr std::string_view kTypeName = "Takes";
    ObjectRef other;
    ~Takes() override {
        if (SceneObject* gone = other.get(); gone != nullptr) {
            gone->engine().destroy(*gone);
        }
    }
};

// Freeing at the end of a frame runs destructors; whatever they destroy waits for the next frame's
// end instead of joining the list being freed.
TEST_F(TeardownTest, WhatADestructorDestroysAtTheEndOfAFrameGoesAtTheNext) {
    SceneObject& helper = engine().create_object("Helper");
    helper.add_component<Tidy>();
    SceneObject& owner = engine().create_object("Owner");
    owner.add_component<Takes>().other = helper;
    const ObjectRef helper_ref(helper);
    engine().destroy(owner);
    engine().step();
    EXPECT_FALSE(helper_ref) << "destroyed while the owner was freed";
    EXPECT_EQ(engine().object_count(), 0U);
    EXPECT_EQ(g_reached_count, 0) << "its memory lasts to the end of the next frame";
    engine().step();
    EXPECT_EQ(g_reached_count, 1);
}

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
