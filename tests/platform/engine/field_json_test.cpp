/*
 * Exercises the conversion between component fields and JSON in both directions, and the direct
 * copying of fields from one component to another. A component's describe() names its fields,
 * read_fields and write_fields follow those names, and a ReferenceCodec turns object and component
 * references into JSON and back. The fixture keeps one component that is read into, one that is
 * referred to, the codec and a list of errors, which the tests inspect after reading. The last two
 * tests leave JSON aside and check how references are redirected when a template is instantiated
 * or fields are copied under an id mapping.
 */
#include "platform/engine/field_json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/storage/json.hpp"

namespace {

// The values run 0, 1, 2 without gaps, so a number in JSON can stand for an enumerator: 1 reads as
// Y, while 3 and -1 are refused.
enum class Axis { X, Y, Z };

}  // namespace

// Must come before Everything::describe() passes an Axis to Fields, since a specialization has to
// be declared before its first use would instantiate the primary template.
template <>
struct sortie::engine::EnumNames<Axis> {
    // Listed in the order of the enumerators, so that a name's index equals its value. Adding or
    // reordering an Axis value means changing this array too.
    static constexpr std::array<std::string_view, 3> names{"X", "Y", "Z"};
};

namespace sortie::engine {
namespace {

using storage::Json;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A plain struct rather than a Component: having a describe() is enough for it to be an element of
// a described vector. It sits two levels deep, which is what gives error paths such as
// Levels[1].Objectives[1].Instruction.
struct Objective {
    std::string instruction;
    std::int32_t count = 0;

    void describe(Fields& fields) {
        fields("Instruction", instruction);
        fields("Count", count);
    }
};

struct Level {
    std::string title;
    std::vector<Objective> objectives;

    void describe(Fields& fields) {
        fields("Title", title);
        fields("Objectives", objectives);
    }
};

class Marker : public Component {
  public:
    static constexpr std::string_view kTypeName = "Marker";
    std::int32_t number = 0;
    void describe(Fields& fields) override { fields("number", number); }
};

// The target of nearly all the JSON tests. A field added here needs a line in describe() as well,
// or neither reading nor writing will reach it.
class Everything : public Component {
  public:
    static constexpr std::string_view kTypeName = "Everything";

    bool flag = false;
    std::int32_t count = 0;
    float speed = 0.0f;
    std::string label;
    Vec2 offset;
    Vec3 spot;
    Color tint;
    Curve curve;
    SoundClip clip;
    Sprite picture;
    ObjectRef target;
    HandlerArgument argument;
    Axis axis = Axis::X;
    Ref<Marker> marker;
    std::vector<Level> levels;
    std::vector<std::int32_t> numbers;

    void describe(Fields& fields) override {
        fields("flag", flag);
        fields("count", count);
        fields("speed", speed);
        fields("label", label);
        fields("offset", offset);
        fields("spot", spot);
        fields("tint", tint);
        fields("curve", curve);
        fields("clip", clip);
        fields("picture", picture);
        fields("target", target);
        fields("argument", argument);
        fields("axis", axis);
        fields("marker", marker);
        fields("Levels", levels);
        fields("numbers", numbers);
        // A handler is not data: WrittenFieldsReadBackTheSame checks that no "ignored" key appears
        // in the written JSON.
        fields.handler("ignored", [] {});
    }
};

/// References by object name, components as {"on": name, "type": type}, as a small stand-in for a
/// file's.
ReferenceCodec name_codec(Engine& engine) {
    // The two reading lambdas hold the engine by reference, so the codec must not be used after
    // that engine is gone. The writing ones need nothing but the pointer they are given.
    ReferenceCodec codec;
    // Dereferences without a null test, so it may only be called for a reference that is set.
    codec.write_object = [](const SceneObject* object) -> Json { return object->name(); };
    codec.write_component = [](const Component* component) -> Json {
        return Json{{"on", component->object().name()},
                    {"type", std::string(component->type_name())}};
    };
    // Failure is signalled by a null result together with a filled error. A value that is not a
    // string, such as 5, takes the same path as an unknown name instead of being converted.
    codec.read_object = [&engine](const Json& json, std::string& error) -> SceneObject* {
        SceneObject* found = json.is_string() ? engine.find(json.get<std::string>()) : nullptr;
        if (found == nullptr) {
            error = "no such object";
        }
        return found;
    };
    codec.read_component = [&engine](const Json& json, std::string& error) -> Component* {
        SceneObject* on = json.is_object() ? engine.find(json.value("on", "")) : nullptr;
        // Looks up by type name alone and returns whatever kind of component matches. Whether that
        // kind suits the field is left to the reader, which refuses an Everything for a
        // Ref<Marker>.
        Component* found =
            on != nullptr ? on->get_component_by_type_name(json.value("type", "")) : nullptr;
        if (found == nullptr) {
            error = "no such component";
        }
        return found;
    };
    return codec;
}

class FieldJsonTest : public testing::FreshEngineTest {
  protected:
    // The base SetUp runs before the first use of engine(). The codec is assigned here rather than
    // in a constructor because it captures that engine.
    void SetUp() override {
        FreshEngineTest::SetUp();
        holder_ = &engine().create_object("Holder").add_component<Everything>();
        beacon_ = &engine().create_object("Beacon").add_component<Marker>();
        codec = name_codec(engine());
    }

    void read(const char* text) { read_fields(*holder_, Json::parse(text), codec, errors); }

    // Not owned by the fixture: the components belong to objects created in the engine, and these
    // are only addresses of them.
    Everything* holder_ = nullptr;
    Marker* beacon_ = nullptr;
    ReferenceCodec codec;
    std::vector<FieldError> errors;
};

TEST_F(FieldJsonTest, ReadsEveryFieldForm) {
    read(R"({
        "flag": true, "count": -7, "speed": 2.5, "label": "go", "offset": [1, 2], "spot": [1, 2, 3],
        "tint": [0.5, 0.25, 0], "curve": 4, "clip": "boom", "picture": "ring", "target": "Beacon",
        "argument": 3, "axis": "Z", "marker": {"on": "Beacon", "type": "Marker"},
        "Levels": [{"Title": "one", "Objectives": [{"Instruction": "land", "Count": 2}]}],
        "numbers": [4, 5]
    })");

    EXPECT_THAT(errors, IsEmpty());
    EXPECT_TRUE(holder_->flag);
    EXPECT_EQ(holder_->count, -7);
    EXPECT_EQ(holder_->speed, 2.5f);
    EXPECT_EQ(holder_->label, "go");
    EXPECT_EQ(holder_->offset, (Vec2{1, 2}));
    EXPECT_EQ(holder_->spot, (Vec3{1, 2, 3}));
    // A tint of three numbers is accepted and gets an alpha of 1; two numbers are refused, as the
    // bad values below show.
    EXPECT_EQ(holder_->tint, (Color{0.5f, 0.25f, 0.0f, 1.0f}));
    // A bare number makes a constant curve, so evaluating at 10, or at any other time, should give
    // 4.
    EXPECT_EQ(holder_->curve.evaluate(10.0f), 4.0f);
    EXPECT_EQ(holder_->clip.name, "boom");
    EXPECT_EQ(holder_->picture.name, "ring");
    EXPECT_EQ(holder_->target.get(), &beacon_->object());
    // Typed as an int32 on purpose: the comparison also checks that a whole number was stored as
    // an integer and not as a float.
    EXPECT_EQ(holder_->argument, HandlerArgument(std::int32_t{3}));
    EXPECT_EQ(holder_->axis, Axis::Z);
    EXPECT_EQ(holder_->marker.get(), beacon_);
    ASSERT_EQ(holder_->levels.size(), 1u);
    EXPECT_EQ(holder_->levels[0].title, "one");
    ASSERT_EQ(holder_->levels[0].objectives.size(), 1u);
    EXPECT_EQ(holder_->levels[0].objectives[0].instruction, "land");
    EXPECT_EQ(holder_->levels[0].objectives[0].count, 2);
    EXPECT_THAT(holder_->numbers, ElementsAre(4, 5));
}

TEST_F(FieldJsonTest, WrittenFieldsReadBackTheSame) {
    holder_->flag = true;
    // The lowest value an int32 can hold, to catch a range check that is off by one at the
    // negative end.
    holder_->count = std::numeric_limits<std::int32_t>::min();
    holder_->speed = 0.1f;
    holder_->label = "text";
    holder_->offset = {3, 4};
    holder_->spot = {-1, 0.5f, 9};
    holder_->tint = {0.1f, 0.2f, 0.3f, 0.4f};
    // The fourth number of a key is its outgoing tangent, -2 for the first key, which is checked
    // again on the copy below.
    holder_->curve = Curve({{0, 1, 0.5f, -2}, {3, 4, 1, 0}});
    holder_->clip.name = "hum";
    holder_->target = &beacon_->object();
    holder_->argument = std::string("five");
    holder_->axis = Axis::Y;
    holder_->marker = beacon_;
    holder_->levels = {{"a", {{"x", 1}, {"y", 2}}}, {"b", {}}};
    holder_->numbers = {9};

    const Json written = write_fields(*holder_, codec);
    EXPECT_EQ(written["axis"], "Y");
    EXPECT_EQ(written["clip"], "hum");
    EXPECT_TRUE(written["picture"] == "");
    EXPECT_TRUE(written["target"] == "Beacon");
    EXPECT_FALSE(written.contains("ignored"));

    // Lives in the same engine, so the names in the JSON resolve to the very objects and
    // components the holder refers to.
    Everything& copy = engine().create_object("Copy").add_component<Everything>();
    read_fields(copy, written, codec, errors);
    EXPECT_THAT(errors, IsEmpty());
    // Compares all written fields at once and exactly, including floats such as 0.1f. A value
    // missing from both documents would go unnoticed here, so the next lines look into the copy
    // itself.
    EXPECT_EQ(write_fields(copy, codec), written);
    EXPECT_EQ(copy.curve.keys()[0].out_tangent, -2.0f);
    EXPECT_EQ(copy.levels[0].objectives[1].instruction, "y");
}

TEST_F(FieldJsonTest, CurveForms) {
    // Keys of just time and value are allowed inside "keys". Halfway from (0, 0) to (2, 10) the
    // curve is expected at 5.
    read(R"({"curve": {"keys": [[0, 0], [2, 10]]}})");
    EXPECT_FLOAT_EQ(holder_->curve.evaluate(1.0f), 5.0f);

    // Without the "keys" wrapper a key needs all four numbers; a bare [[0, 1]] is listed among the
    // bad values. With flat tangents the midpoint between 1 and 3 is 2.
    read(R"({"curve": [[0, 1, 0, 0], [1, 3, 0, 0]]})");
    ASSERT_EQ(holder_->curve.keys().size(), 2u);
    EXPECT_FLOAT_EQ(holder_->curve.evaluate(0.5f), 2.0f);

    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(FieldJsonTest, EnumsByNameOrValue) {
    read(R"({"axis": 1})");
    EXPECT_EQ(holder_->axis, Axis::Y);
    read(R"({"axis": "X"})");
    EXPECT_EQ(holder_->axis, Axis::X);
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(FieldJsonTest, HandlerArgumentForms) {
    const std::vector<std::pair<const char*, HandlerArgument>> cases = {
        {R"({"argument": null})", std::monostate{}},
        {R"({"argument": 12})", std::int32_t{12}},
        {R"({"argument": 1.5})", 1.5f},
        {R"({"argument": false})", false},
        {R"({"argument": "left"})", std::string("left")},
    };
    for (const auto& [text, expected] : cases) {
        // Refilled for each case so that the result must come from the read. For null in
        // particular, it shows that the old string is cleared and not merely left alone.
        holder_->argument = std::string("before");
        read(text);
        EXPECT_EQ(holder_->argument, expected) << text;
    }
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(FieldJsonTest, NullClearsReferencesAndAssets) {
    // Set beforehand, so that null has something to clear. The picture starts out unset, and its
    // value is only required to raise no error.
    holder_->target = &beacon_->object();
    holder_->marker = beacon_;
    holder_->clip.name = "hum";
    read(R"({"target": null, "marker": null, "clip": null, "picture": ""})");
    EXPECT_THAT(errors, IsEmpty());
    EXPECT_FALSE(holder_->target);
    EXPECT_FALSE(holder_->marker);
    EXPECT_FALSE(holder_->clip);
}

TEST_F(FieldJsonTest, BadValuesAreReportedAtTheirPathAndLeaveTheField) {
    struct Case {
        const char* json;
        const char* field;
    };
    // Each entry holds exactly one fault. Some sit just past a limit: 2147483648 is one more than
    // the largest int32, 1e300 is beyond the range of a float, and axis 3 is one past Z. Enum
    // names are case-sensitive, so "z" fails. In the nested case the first level is empty and
    // raises nothing, because absent members are not errors; only the number given as an
    // Instruction is reported.
    const std::vector<Case> cases = {
        {R"({"flag": 1})", "flag"},
        {R"({"count": 2.5})", "count"},
        {R"({"count": 2147483648})", "count"},
        {R"({"count": "3"})", "count"},
        {R"({"speed": "fast"})", "speed"},
        {R"({"speed": 1e300})", "speed"},
        {R"({"offset": [1]})", "offset"},
        {R"({"spot": [1, 2, "3"]})", "spot"},
        {R"({"tint": [1, 2]})", "tint"},
        {R"({"curve": "flat"})", "curve"},
        {R"({"curve": {"keys": [[1]]}})", "curve"},
        {R"({"curve": [[0, 1]]})", "curve"},
        {R"({"clip": 3})", "clip"},
        {R"({"target": "Nowhere"})", "target"},
        {R"({"target": 5})", "target"},
        {R"({"argument": [1]})", "argument"},
        {R"({"argument": 9999999999})", "argument"},
        {R"({"axis": "z"})", "axis"},
        {R"({"axis": 3})", "axis"},
        {R"({"axis": -1})", "axis"},
        {R"({"marker": {"on": "Holder", "type": "Everything"}})", "marker"},
        {R"({"marker": {"on": "Nowhere", "type": "Marker"}})", "marker"},
        {R"({"numbers": 4})", "numbers"},
        {R"({"numbers": [1, "2"]})", "numbers[1]"},
        {R"({"Levels": [{}, {"Objectives": [{"Count": 1}, {"Instruction": 5}]}]})",
         "Levels[1].Objectives[1].Instruction"},
        {R"({"Levels": [{"Bogus": 1}]})", "Levels[0].Bogus"},
        {R"({"Levels": [7]})", "Levels[0]"},
        {R"({"colour": [1, 1, 1]})", "colour"},
    };
    for (const Case& c : cases) {
        // The cases share one holder, so known values are put back before each read. They differ
        // from what the faulty JSON holds, and the target is set so that a failed read which
        // cleared it would be seen.
        holder_->flag = false;
        holder_->count = 11;
        holder_->speed = 0.5f;
        holder_->axis = Axis::Y;
        holder_->target = &holder_->object();
        holder_->marker.reset();
        errors.clear();
        read(c.json);
        // Asserted rather than expected, since the following lines index errors[0].
        ASSERT_EQ(errors.size(), 1u) << c.json;
        EXPECT_EQ(errors[0].field, c.field) << c.json;
        EXPECT_FALSE(errors[0].message.empty());
        EXPECT_FALSE(holder_->flag);
        EXPECT_EQ(holder_->count, 11);
        EXPECT_EQ(holder_->speed, 0.5f);
        EXPECT_EQ(holder_->axis, Axis::Y);
        EXPECT_EQ(holder_->target.get(), &holder_->object()) << c.json;
        EXPECT_FALSE(holder_->marker);
    }
}

TEST_F(FieldJsonTest, WrongKindOfComponentIsRefused) {
    // The component named here exists and the codec finds it, so the refusal comes from the type
    // check, and the message must name the type that was found.
    read(R"({"marker": {"on": "Holder", "type": "Everything"}})");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0].message, HasSubstr("Everything"));
}

TEST_F(FieldJsonTest, NonObjectIsReported) {
    read("[1, 2]");
    EXPECT_THAT(errors, ElementsAre(Field(&FieldError::field, "")));
}

TEST_F(FieldJsonTest, ErrorsDoNotStopTheOtherFields) {
    // The two errors are the string given for a bool and the unknown "bogus". Both have a valid
    // member after them, which must still be read.
    read(R"({"flag": "yes", "count": 4, "bogus": 1, "label": "kept"})");
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(holder_->count, 4);
    EXPECT_EQ(holder_->label, "kept");
}

// The reader keeps track of which members it read by position; the file's order need not be
// describe()'s, and an object with many members must report each unread one, in file order.
TEST_F(FieldJsonTest, MembersInAnyOrderAndManyUnknownOnes) {
    read(R"({"numbers": [3], "label": "last", "count": 4, "bogus": 1, "flag": true})");
    EXPECT_THAT(errors, ElementsAre(Field(&FieldError::field, "bogus")));
    EXPECT_TRUE(holder_->flag);
    EXPECT_EQ(holder_->count, 4);
    EXPECT_EQ(holder_->label, "last");
    EXPECT_THAT(holder_->numbers, ElementsAre(3));

    errors.clear();
    Json many = Json::object();
    std::vector<std::string> unknown;
    for (int i = 0; i < 150; ++i) {
        unknown.push_back("extra" + std::to_string(i));
        many[unknown.back()] = i;
        // Puts one known member in the middle of the unknown ones, after extra100. It must be read
        // and left out of the errors, giving 150 errors for 151 members.
        if (i == 100) {
            many["count"] = 9;
        }
    }
    read_fields(*holder_, many, codec, errors);
    ASSERT_EQ(errors.size(), unknown.size());
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        // Relies on the JSON object keeping insertion order: sorted by name, extra10 would come
        // before extra2 and the comparison would fail.
        EXPECT_EQ(errors[i].field, unknown[i]);
    }
    EXPECT_EQ(holder_->count, 9);
}

// Holds references directly and inside a vector, to check that both are redirected when a
// component is copied.
class Pointer : public Component {
  public:
    static constexpr std::string_view kTypeName = "Pointer";
    ObjectRef object_ref;
    Ref<Marker> marker_ref;
    std::vector<ObjectRef> list;
    float far = std::numeric_limits<float>::infinity();

    void describe(Fields& fields) override {
        fields("object_ref", object_ref);
        fields("marker_ref", marker_ref);
        fields("list", list);
        fields("far", far);
    }
};

TEST_F(FieldJsonTest, CopiesPointInsideTheCopyAndKeepOutsideReferences) {
    SceneObject& outside = engine().create_object("Outside");
    Marker& outside_marker = outside.add_component<Marker>();
    SceneObject& original = engine().create_template("Enemy");
    SceneObject& gun = engine().create_object("Gun", &original);
    Marker& gun_marker = gun.add_component<Marker>();
    gun_marker.number = 42;
    Pointer& root_pointer = original.add_component<Pointer>();
    // The root refers to things inside the template, and its list mixes the template itself, an
    // outside object and an unset reference. The gun's own pointer refers only outwards. Together
    // they cover redirecting, keeping and staying empty.
    root_pointer.object_ref = &gun;
    root_pointer.marker_ref = &gun_marker;
    root_pointer.list = {ObjectRef(&original), ObjectRef(&outside), ObjectRef()};
    // The opposite sign of the default, so a copy that skipped this field would show positive
    // infinity. JSON has no number for either, which makes it a good test of copying.
    root_pointer.far = -std::numeric_limits<float>::infinity();
    Pointer& gun_pointer = gun.add_component<Pointer>();
    gun_pointer.object_ref = &outside;
    gun_pointer.marker_ref = &outside_marker;

    SceneObject& copy = engine().instantiate(original, nullptr);
    SceneObject* copy_gun = copy.find_child("Gun");
    ASSERT_NE(copy_gun, nullptr);
    ASSERT_NE(copy_gun, &gun);

    const Pointer* copied_root = copy.get_component<Pointer>();
    ASSERT_NE(copied_root, nullptr);
    // Must be the gun under the new copy. Still pointing at the template's gun would mean the
    // reference was copied without being redirected.
    EXPECT_EQ(copied_root->object_ref.get(), copy_gun);
    EXPECT_EQ(copied_root->marker_ref.get(), copy_gun->get_component<Marker>());
    EXPECT_EQ(copy_gun->get_component<Marker>()->number, 42);
    ASSERT_EQ(copied_root->list.size(), 3u);
    EXPECT_EQ(copied_root->list[0].get(), &copy);
    EXPECT_EQ(copied_root->list[1].get(), &outside);
    EXPECT_FALSE(copied_root->list[2]);
    EXPECT_EQ(copied_root->far, -std::numeric_limits<float>::infinity());

    const Pointer* copied_gun_pointer = copy_gun->get_component<Pointer>();
    ASSERT_NE(copied_gun_pointer, nullptr);
    EXPECT_EQ(copied_gun_pointer->object_ref.get(), &outside);
    EXPECT_EQ(copied_gun_pointer->marker_ref.get(), &outside_marker);

    EXPECT_EQ(root_pointer.object_ref.get(), &gun) << "the original is untouched";
    EXPECT_THAT(log_lines(), IsEmpty());
}

TEST_F(FieldJsonTest, CopyOfAReferenceToADestroyedObjectIsUnset) {
    SceneObject& gone = engine().create_object("Gone");
    Pointer& pointer = engine().create_object("Source").add_component<Pointer>();
    pointer.object_ref = &gone;
    engine().destroy(gone);

    Pointer& target = engine().create_object("Target").add_component<Pointer>();
    // Set to a live object first, so the final check shows that copying replaced the old reference
    // and did not just skip the field.
    target.object_ref = &target.object();
    // Both mappings return the id unchanged, so the unset result is due to the destroyed object
    // and not to the mapping.
    copy_fields(
        pointer, target, [](ObjectId id) { return id; }, [](ComponentId id) { return id; });
    EXPECT_FALSE(target.object_ref);
    EXPECT_THAT(log_lines(), IsEmpty());
}

}  // namespace
}  // namespace sortie::engine
