/*
 * Fixes the text form that render_json produces and how strictly parse_json reads: four-space
 * indentation, members in the order they were added, one complete value per text. parse_json does
 * not throw on the bad texts tried here; it returns nullopt and fills the error string if one is
 * passed, so the failure tests look at both. Rendering and parsing are also run against each
 * other, because what one writes the other must read back equal.
 */
#include "platform/storage/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sortie::storage {
namespace {

using ::testing::HasSubstr;

// The expected text is what CPython prints for
//   json.dumps({"pilot": "Ace \"Red\" Baron", "level": 12, "score": -3400, "hardcore": True,
//               "tutorial_done": False, "medals": [1, 0, 2], "loadout": {"slot": 3}}, indent=4)
// (checked by hand; the test does not run Python).
TEST(StorageJson, RenderMatchesPythonJsonDumpsIndent4) {
    Json record;
    record["pilot"] = "Ace \"Red\" Baron";
    record["level"] = 12;
    record["score"] = -3400;
    record["hardcore"] = true;
    record["tutorial_done"] = false;
    record["medals"] = Json::array({1, 0, 2});
    // A braced list of name and value pairs becomes an object, here {"slot": 3}, not an array.
    record["loadout"] = Json{{"slot", 3}};

    const std::string python =
        "{\n"
        "    \"pilot\": \"Ace \\\"Red\\\" Baron\",\n"
        "    \"level\": 12,\n"
        "    \"score\": -3400,\n"
        "    \"hardcore\": true,\n"
        "    \"tutorial_done\": false,\n"
        "    \"medals\": [\n"
        "        1,\n"
        "        0,\n"
        "        2\n"
        "    ],\n"
        "    \"loadout\": {\n"
        "        \"slot\": 3\n"
        "    }\n"
        "}";
    EXPECT_EQ(render_json(record), python);
}

TEST(StorageJson, RenderHasNoTrailingNewlineAndEmptyContainersStayInline) {
    EXPECT_EQ(render_json(Json::object()), "{}");
    EXPECT_EQ(render_json(Json::array()), "[]");
    EXPECT_EQ(render_json(Json{{"a", Json::object()}}), "{\n    \"a\": {}\n}");
}

TEST(StorageJson, MemberOrderIsKept) {
    Json record;
    // The names are added out of alphabetical order, so a container that sorts its members would
    // put "alpha" first and fail.
    record["zulu"] = 1;
    record["alpha"] = 2;
    record["mike"] = 3;
    EXPECT_EQ(render_json(record), "{\n    \"zulu\": 1,\n    \"alpha\": 2,\n    \"mike\": 3\n}");

    const auto parsed = parse_json(R"({"b": 1, "a": 2})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->begin().key(), "b");
}

TEST(StorageJson, ParseRoundTripsRenderedText) {
    const auto parsed = parse_json(R"({"x": [1, 2.5, "s", null, true]})");
    ASSERT_TRUE(parsed.has_value());
    const auto again = parse_json(render_json(*parsed));
    ASSERT_TRUE(again.has_value());
    // Compares values, not text: the input was written on one line, while the rendered form is
    // indented.
    EXPECT_EQ(*again, *parsed);
    EXPECT_EQ((*parsed)["x"][1].get<double>(), 2.5);
}

TEST(StorageJson, InvalidTextGivesNulloptAndTheParserMessage) {
    std::string error;
    EXPECT_EQ(parse_json("{\"a\": ", &error), std::nullopt);
    EXPECT_THAT(error, HasSubstr("parse error"));

    // Cleared so that the message of the previous call cannot satisfy the check below.
    error.clear();
    EXPECT_EQ(parse_json("", &error), std::nullopt);
    EXPECT_FALSE(error.empty());

    EXPECT_EQ(parse_json("{} trailing"), std::nullopt);  // no error pointer: still no throw
    // A lone 0xff byte is not valid UTF-8.
    EXPECT_EQ(parse_json("\xff"), std::nullopt);
}

// Opens and closes the given number of arrays: depth 3 gives "[[[]]]".
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(StorageJson, NestingUpToTheLimitParsesAndDeeperIsAParseError) {
    // The limit is inclusive: exactly kMaxJsonDepth levels parse, and one more is refused below.
    const auto deepest = parse_json(nested_arrays(kMaxJsonDepth));
    ASSERT_TRUE(deepest.has_value());
    EXPECT_EQ(parse_json(render_json(*deepest)), deepest);  // copying and rendering it is safe too

    // A million levels used to overflow the stack in the parse and the copy after it.
    for (const std::size_t depth : {kMaxJsonDepth + 1, std::size_t{1'000'000}}) {
        std::string error;
        EXPECT_EQ(parse_json(nested_arrays(depth), &error), std::nullopt) << depth;
        EXPECT_THAT(error, HasSubstr("nested more than 512 levels deep"));
    }
    std::string objects;
    // The loop includes kMaxJsonDepth itself, so it opens one object more than the limit allows,
    // matched by as many closing braces. Objects therefore count towards the depth as arrays do.
    for (std::size_t i = 0; i <= kMaxJsonDepth; ++i) {
        objects += "{\"a\":";
    }
    objects += "1" + std::string(kMaxJsonDepth + 1, '}');
    EXPECT_EQ(parse_json(objects), std::nullopt);
}

TEST(StorageJson, TextThatIsNotOneWholeValueIsRefused) {
    struct Case {
        std::string text;
        std::string reason;
    };
    // Texts holding a NUL are built with an explicit length, since the constructor would otherwise
    // stop at it. Offsets count from zero: {"a": 1} fills offsets 0 to 7, so the NUL after it is
    // at 8. A NUL is refused after the value as well as inside a string.
    const std::vector<Case> cases = {
        {std::string("{\"a\": 1}\0garbage", 17), "a NUL byte at offset 8"},
        {std::string("{\"a\": 1}\0", 9), "a NUL byte at offset 8"},
        {std::string("{\"a\": \"x\0y\"}", 13), "a NUL byte at offset 8"},
        {"{\"a\": 1} {\"a\": 2}", "parse error"},
        {R"({"Level": 9999, "Level": 5})", "the member \"Level\" appears twice in one object"},
        {R"({"a": {"b": 1, "c": 2, "b": 3}})", "the member \"b\" appears twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(parse_json(c.text, &error), std::nullopt) << c.text;
        // The reason is checked as well, so a text refused on other grounds does not pass.
        EXPECT_THAT(error, HasSubstr(c.reason)) << c.text;
    }
    // The same name in sibling objects is not a duplicate.
    const auto siblings = parse_json(R"([{"a": 1}, {"a": 2}, {"b": {"a": 3}, "a": 4}])");
    ASSERT_TRUE(siblings.has_value());
    // The inner "a" of "b" holds 3 and the outer one 4; neither replaces the other, because names
    // are compared within one object.
    EXPECT_EQ((*siblings)[2]["a"], 4);
    EXPECT_EQ((*siblings)[2].begin().key(), "b");
}

}  // namespace
}  // namespace sortie::storage
