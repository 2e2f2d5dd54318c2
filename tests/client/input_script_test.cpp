/*
 * Checks the parser that turns a text script into a list of input events, each tied to a frame.
 * One test reads a well-formed script and checks the events by position, one feeds it faulty
 * scripts and matches part of the error text, and the last asks for a file that is not there. Bad
 * text and a missing file both arrive as ScriptError.
 */
#include "client/input_script.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sortie::client {
namespace {

using Kind = ScriptEvent::Kind;
using ::testing::HasSubstr;

TEST(InputScriptTest, ReadsEveryKindOfEvent) {
    // The comment line yields no event and the comment after the click is dropped, so 13 lines
    // give 12 events. Events may share a frame, as the two at frame 3 do.
    const std::vector<ScriptEvent> events = parse_input_script(R"(# the menu
1 move 10 20
2 click 640.5 360   # play
3 down 1 2
3 up 1 2
4 key W down
5 key Escape tap
6 key W up
7 touch down 150 570
8 touch move 200 570
9 touch up 200 570
10 screenshot out/menu.png
11 quit
)");
    ASSERT_EQ(events.size(), 12U);
    EXPECT_EQ(events[0].kind, Kind::move);
    EXPECT_EQ(events[1].kind, Kind::click);
    EXPECT_FLOAT_EQ(events[1].point.x, 640.5f);
    EXPECT_EQ(events[1].frame, 2);
    EXPECT_EQ(events[4].kind, Kind::key_down);
    EXPECT_EQ(events[4].key, "W");
    EXPECT_EQ(events[5].kind, Kind::key_tap);
    EXPECT_EQ(events[7].kind, Kind::touch_down);
    EXPECT_FLOAT_EQ(events[8].point.x, 200.0f);
    EXPECT_EQ(events[10].kind, Kind::screenshot);
    EXPECT_EQ(events[10].file, "out/menu.png");
    EXPECT_EQ(events[11].kind, Kind::quit);
}

TEST(InputScriptTest, RefusesBadLinesNamingThem) {
    struct Case {
        const char* script;
        const char* message;
    };
    for (const Case& c : {
             Case{"0 click 1 1", "line 1: a line starts with its frame number"},
             Case{"x click 1 1", "line 1: a line starts with its frame number"},
             Case{"1 click 1", "line 1: \"click\" takes a point"},
             Case{"1 click 1 nan", "\"click\" takes a point"},
             Case{"1 click 1 2 3", "\"click\" takes a point"},
             Case{"\n\n5 move 1 1\n4 move 1 1", "line 4: frame 4 comes after frame 5"},
             Case{"1 key NoSuchKey down", "unknown key \"NoSuchKey\""},
             Case{"1 key W", "\"key\" takes a key name and down, up or tap"},
             Case{"1 touch 1 1", "\"touch\" is followed by down, move or up"},
             Case{"1 jump", "unknown input \"jump\""},
             Case{"1", "nothing to do at frame 1"},
             Case{"1 screenshot", "\"screenshot\" takes one file name"},
         }) {
        SCOPED_TRACE(c.script);
        try {
            (void)parse_input_script(c.script);
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

TEST(InputScriptTest, AMissingFileIsAScriptError) {
    EXPECT_THROW((void)read_input_script("/nonexistent/script.txt"), ScriptError);
}

}  // namespace
}  // namespace sortie::client
