/*
 * Feeds JSON scene text through real files into the loader and checks the objects, components and
 * references that come out, or the content errors that are reported in their place. The test
 * components describe their fields under the names used in the JSON, and a registry maps each
 * "type" to a class. Most tests call load_scene_file directly through the fixture; the later ones
 * go through SceneFileSource, where load_scene asks for a scene and the next step() brings it in.
 * A faulty scene is still built as far as possible, so many tests check both the errors and what
 * exists afterwards.
 */
#include "platform/engine/scene_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/ui.hpp"
#include "temp_dir.hpp"

namespace {

// The numeric values matter: a scene file may give a mode as a number, and 2 means Attack. They
// must stay consecutive from 0 to match the table of names.
enum class Mode { Idle, Patrol, Attack };

}  // namespace

// Gives the loader the spelling of each mode, indexed by its value. It stands before the
// components because it must be declared before a field of type Mode first makes the compiler use
// the template. A new enumerator needs its name here at the same position.
template <>
struct sortie::engine::EnumNames<Mode> {
    static constexpr std::array<std::string_view, 3> names{"Idle", "Patrol", "Attack"};
};

namespace sortie::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The smallest component with a field, used as the target of typed references. Its number tells
// one instance from another, such as 1 on the muzzle and 9 on the template's gun.
class Marker : public Component {
  public:
    static constexpr std::string_view kTypeName = "Marker";
    std::int32_t number = 0;
    void describe(Fields& fields) override { fields("number", number); }
};

// A plain struct, not a component: having describe() is enough for it to be read as an element of
// a list. Members absent from the file keep the defaults given here, so a wave without a count has
// 1.
struct Wave {
    std::string name;
    std::int32_t count = 1;
    Mode mode = Mode::Idle;

    void describe(Fields& fields) {
        fields("name", name);
        fields("count", count);
        fields("mode", mode);
    }
};

// Gathers the kinds of field a scene file can fill: an enum, references to objects and to
// components, references into templates, a curve and a list of structs.
class Spawner : public Component {
  public:
    static constexpr std::string_view kTypeName = "Spawner";

    Mode mode = Mode::Idle;
    ObjectRef target;
    Ref<Text> caption;
    Ref<Marker> marker;
    ObjectRef prefab;
    Ref<Marker> prefab_part;
    Curve speed;
    std::vector<Wave> waves;

    // The order of these calls shows in the tests: field errors come out in this order, not in the
    // order of the JSON. Moving a line means changing the expected lists below.
    void describe(Fields& fields) override {
        fields("mode", mode);
        fields("target", target);
        fields("caption", caption);
        fields("marker", marker);
        fields("prefab", prefab);
        fields("prefab_part", prefab_part);
        fields("speed", speed);
        fields("waves", waves);
        // Lets a press list in a file change the mode by number: an argument of 2 gives Attack.
        fields.handler("set_mode", [this](std::int32_t value) { mode = static_cast<Mode>(value); });
    }
};

// Builds a registry with the engine's components and the two test ones. Each test gets its own, so
// a kind added in one test is unknown in the next.
ComponentRegistry test_registry() {
    ComponentRegistry registry;
    register_engine_components(registry);
    registry.add<Marker>();
    registry.add<Spawner>();
    return registry;
}

class SceneFileTest : public testing::FreshEngineTest {
  protected:
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = dir_ / (name + ".json");
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the path is returned to a caller that will read it.
        std::ofstream(file) << text;
        return file;
    }

    // Each call overwrites the same Scene.json, so a test may load several texts in turn and still
    // expect one file name in the errors.
    std::vector<ContentError> load(const std::string& text) {
        return load_scene_file(engine(), write("Scene", text), registry_);
    }

    std::vector<std::string> load_messages(const std::string& text) {
        std::vector<std::string> lines;
        for (const ContentError& error : load(text)) {
            lines.push_back(to_string(error));
        }
        return lines;
    }

    // Uses forward slashes, the form in which errors print the path.
    [[nodiscard]] std::string file() const { return (dir_ / "Scene.json").generic_string(); }

    testing::TempDir dir_;
    ComponentRegistry registry_ = test_registry();
};

// A scene without faults that shows each way to write a reference: a path, a path with ":Type" for
// a certain component, and "@" for a template. Some point forward, as from the button to the
// Director further down. A mode appears both as a name and as a number. Several tests rely on
// these names and values.
constexpr const char* kGoodScene = R"({
  "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}],
     "children": [
       {"name": "LevelComplete", "active": false, "tag": "Finish",
        "components": [{"type": "Text", "text": "Done", "color": [1, 0, 0]}],
        "children": [
          {"name": "Next", "components": [{"type": "Button", "on_press": [
            {"target": "Canvas/LevelComplete", "method": "set_active", "argument": true},
            {"target": "Director", "component": "Spawner", "method": "set_mode", "argument": 2}
          ]}]}
        ]}
     ]},
    {"name": "Director", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [
       {"type": "Spawner", "mode": "Patrol", "target": "Canvas/LevelComplete",
        "caption": "Canvas/LevelComplete", "marker": "Director/Muzzle:Marker",
        "prefab": "@Enemy", "prefab_part": "@Enemy/Gun:Marker",
        "speed": {"keys": [[0, 0], [1, 2]]},
        "waves": [{"name": "first", "count": 3, "mode": 2}, {"name": "second", "mode": "Idle"}]},
       {"type": "AudioSource", "enabled": false, "clip": "hum"}
     ],
     "children": [{"name": "Muzzle", "components": [{"type": "Marker", "number": 1}]}]}
  ],
  "templates": [
    {"name": "Enemy", "components": [{"type": "Spawner", "target": "@Enemy/Gun", "marker": "@Enemy/Gun"}],
     "children": [{"name": "Gun", "components": [{"type": "Marker", "number": 9}]}]}
  ]
})";

TEST_F(SceneFileTest, BuildsObjectsComponentsAndReferences) {
    EXPECT_THAT(load(kGoodScene), IsEmpty());

    SceneObject* canvas = engine().find("Canvas");
    ASSERT_NE(canvas, nullptr);
    SceneObject* complete = canvas->find_child("LevelComplete");
    ASSERT_NE(complete, nullptr);
    EXPECT_FALSE(complete->active_self());
    EXPECT_EQ(complete->tag(), "Finish");
    // A tag left out of the file becomes "Untagged".
    EXPECT_EQ(canvas->tag(), "Untagged");
    const auto* text = complete->get_component<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Done");
    // The file gives three numbers for the colour; the alpha it leaves out must come out equal to
    // that of Color::red().
    EXPECT_EQ(text->color, Color::red());

    SceneObject* director = engine().find("Director");
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->transform().local_position(), (Vec3{1, 2, 3}));
    // The file holds degrees but the transform keeps a rotation, so the angle is compared with a
    // tolerance.
    EXPECT_NEAR(director->transform().local_euler_angles().y, 90.0f, 1e-3f);
    const auto* spawner = director->get_component<Spawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->mode, Mode::Patrol);
    EXPECT_EQ(spawner->target.get(), complete);
    // The file names the object alone here. The component is chosen by the field's own kind, a
    // Ref<Text>.
    EXPECT_EQ(spawner->caption.get(), text);
    EXPECT_EQ(spawner->marker.get(), director->find_child("Muzzle")->get_component<Marker>());
    // The keys (0, 0) and (1, 2) give 1 halfway.
    EXPECT_FLOAT_EQ(spawner->speed.evaluate(0.5f), 1.0f);
    ASSERT_THAT(spawner->waves, SizeIs(2));
    EXPECT_EQ(spawner->waves[0].name, "first");
    EXPECT_EQ(spawner->waves[0].count, 3);
    EXPECT_EQ(spawner->waves[0].mode, Mode::Attack);
    EXPECT_EQ(spawner->waves[1].count, 1);
    EXPECT_EQ(spawner->waves[1].mode, Mode::Idle);

    const auto* audio = director->get_component<AudioSource>();
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->enabled());
    EXPECT_EQ(audio->clip.name, "hum");

    // A template can be reached through a reference but is not part of the live scene, so find()
    // must not return it. Its inner references point at its own parts.
    SceneObject* enemy = spawner->prefab.get();
    ASSERT_NE(enemy, nullptr);
    EXPECT_TRUE(enemy->is_template());
    EXPECT_EQ(engine().find("Enemy"), nullptr);
    EXPECT_EQ(spawner->prefab_part.get()->number, 9);
    EXPECT_EQ(enemy->get_component<Spawner>()->target.get(), enemy->find_child("Gun"));
    EXPECT_EQ(enemy->get_component<Spawner>()->marker.get(), spawner->prefab_part.get());
}

TEST_F(SceneFileTest, PressListsFromAFileCallHandlers) {
    ASSERT_THAT(load(kGoodScene), IsEmpty());
    SceneObject* complete = engine().find("Canvas")->find_child("LevelComplete");
    complete->set_active(true);
    auto* next = engine().find("Canvas/LevelComplete/Next")->get_component<Button>();
    ASSERT_NE(next, nullptr);
    complete->set_active(false);
    // The button's parent is inactive, so the press is refused and reports so.
    EXPECT_FALSE(next->press());

    complete->set_active(true);
    // The list's first entry sets the already active parent active, and the second passes 2 to the
    // Director's handler. The mode read next shows that the whole list ran, and the empty log that
    // both targets and arguments were accepted.
    EXPECT_TRUE(next->press());
    EXPECT_EQ(engine().find("Director")->get_component<Spawner>()->mode, Mode::Attack);
    EXPECT_THAT(log_lines(), IsEmpty());
}

TEST_F(SceneFileTest, CopiesOfAFileTemplatePointAtThemselves) {
    ASSERT_THAT(load(kGoodScene), IsEmpty());
    SceneObject* enemy = engine().find("Director")->get_component<Spawner>()->prefab.get();
    ASSERT_NE(enemy, nullptr);

    // The template's references to its own gun must be turned towards the copy's gun. If they were
    // copied as they stand, each spawned enemy would refer to the template's parts.
    SceneObject& copy = engine().instantiate(*enemy, Vec3{5, 0, 0}, Quat::identity());

    SceneObject* gun = copy.find_child("Gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(copy.get_component<Spawner>()->target.get(), gun);
    EXPECT_EQ(copy.get_component<Spawner>()->marker.get(), gun->get_component<Marker>());
    // The copy is a live object under the template's name, so find() now returns it.
    EXPECT_EQ(engine().find("Enemy"), &copy);
}

TEST_F(SceneFileTest, ContentErrorsNameFileObjectAndField) {
    const auto lines = load_messages(R"({
      "objects": [
        {"name": "Canvas", "active": "yes", "colour": 1,
         "components": [{"type": "Txt"}, {"type": "Text", "colour": [1, 1, 1], "font_size": 1.5}, {"text": "x"}],
         "children": [{"tag": "Nameless"}, {"name": "Kept", "position": [1, 2]}]},
        {"name": "Director", "components": [
          {"type": "Spawner", "enabled": 0, "target": "Canvas/Nope", "caption": "Director/Muzzle",
           "marker": "Director/Muzzle:Text", "prefab": "@Nope", "prefab_part": "Canvas/Kept:Marker",
           "mode": "patrol", "waves": [{"count": "many"}]}
        ], "children": [{"name": "Muzzle"}]}
      ],
      "extras": []
    })");

    // The expected order reflects how loading proceeds. The unknown top-level member comes first,
    // then faults in the objects and their component lists as the tree is walked. Faults in
    // component fields follow once all objects exist, because a reference can be judged only then.
    // That is why the Director's "enabled" stands before the Canvas's font size.
    const std::string f = file() + ": ";
    EXPECT_THAT(
        lines,
        ElementsAre(f + "extras: unknown member",               //
                    f + "Canvas: active: expected a bool",      //
                    f + "Canvas: colour: unknown member",       //
                    f + "Canvas: Txt: unknown component type",  //
                    f + "Canvas: components[2]: a component is an object with a \"type\" string",
                    f + "Canvas: children[0]: an object needs a \"name\" string",
                    f + "Canvas/Kept: position: expected [x, y, z]",   //
                    f + "Director: Spawner.enabled: expected a bool",  //
                    f + "Canvas: Text.font_size: expected an integer, got a number",
                    f + "Canvas: Text.colour: unknown field",
                    f + "Director: Spawner.mode: \"patrol\" is not one of Idle, Patrol, Attack",
                    f + "Director: Spawner.target: no object \"Canvas/Nope\" in this file",
                    f + "Director: Spawner.caption: \"Director/Muzzle\" has no component of "
                        "the kind this field takes",
                    f + "Director: Spawner.marker: \"Director/Muzzle\" has no Text",
                    f + "Director: Spawner.prefab: no object \"@Nope\" in this file",
                    f + "Director: Spawner.prefab_part: \"Canvas/Kept\" has no Marker",
                    f + "Director: Spawner.waves[0].count: expected an integer, got a string"));

    // Everything that could be built was.
    ASSERT_NE(engine().find("Canvas/Kept"), nullptr);
    ASSERT_NE(engine().find("Director"), nullptr);
    EXPECT_NE(engine().find("Canvas")->get_component<Text>(), nullptr);
    // The wave with the bad count still exists; the fault costs that one field, not the element.
    EXPECT_THAT(engine().find("Director")->get_component<Spawner>()->waves, SizeIs(1));
}

// Each value is wrong in its own way: a component named for a field that takes an object, a
// number, an empty string, and a colon with no type after it. The errors come in the order in
// which Spawner describes its fields, so caption precedes marker although the file has it last.
TEST_F(SceneFileTest, ReferencesOfTheWrongShapeAreContentErrors) {
    const auto errors = load(R"({"objects": [{"name": "A", "components": [
        {"type": "Spawner", "target": "A:Spawner", "marker": 7, "prefab": "", "caption": "A:"}]}]})");
    ASSERT_THAT(errors, SizeIs(4));
    for (const ContentError& error : errors) {
        EXPECT_EQ(error.file, file());
        EXPECT_EQ(error.object_path, "A");
        EXPECT_FALSE(error.message.empty());
    }
    EXPECT_EQ(errors[0].field, "Spawner.target");
    EXPECT_EQ(errors[1].field, "Spawner.caption");
    EXPECT_EQ(errors[2].field, "Spawner.marker");
    EXPECT_EQ(errors[3].field, "Spawner.prefab");
}

TEST_F(SceneFileTest, BrokenFilesAreContentErrorsNotExceptions) {
    // In turn: no text at all, text cut short, an array at the top, "objects" that is not a list,
    // and a list entry that is not an object. Each must give exactly one error.
    const std::vector<std::string> broken = {"", "{\"objects\": [", "[1, 2]", "{\"objects\": {}}",
                                             "{\"objects\": [1]}"};
    for (const std::string& text : broken) {
        const auto errors = load(text);
        ASSERT_THAT(errors, SizeIs(1)) << text;
        EXPECT_EQ(errors[0].file, file());
    }
    EXPECT_THAT(load_scene_file(engine(), dir_ / "Missing.json", registry_), SizeIs(1));
    EXPECT_THAT(load_scene_file(engine(), dir_.path(), registry_), SizeIs(1)) << "a directory";
    // 200 MB (sparse, so the test costs nothing): refused from its size, never read.
    const std::filesystem::path huge = dir_ / "Huge.json";
    std::ofstream(huge) << "{";
    // Extending the file changes its length without writing the content. 200,000,000 bytes is far
    // above 16 MiB, which is 16,777,216.
    std::filesystem::resize_file(huge, 200'000'000);
    const auto errors = load_scene_file(engine(), huge, registry_);
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0].message, HasSubstr("larger than the 16 MiB a scene file may hold"));
    // Covers all the attempts above: none of them left an object behind.
    EXPECT_TRUE(engine().roots().empty());
}

TEST_F(SceneFileTest, DeepNestingIsRefused) {
    std::string text = R"({"objects": [)";
    constexpr int kDepth = 1000;
    // Each level opens an object and a list, and the second loop closes both, so the text is valid
    // JSON more than 2,000 brackets deep. Depth is then the one reason to refuse it, which matters
    // because a recursive reader uses stack for each level.
    for (int i = 0; i < kDepth; ++i) {
        text += R"({"name": "n", "children": [)";
    }
    for (int i = 0; i < kDepth; ++i) {
        text += "]}";
    }
    text += "]}";
    const auto errors = load(text);
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0].message, ::testing::HasSubstr("nested"));
}

// Notes during on_create whether its reference was already set, since a check made after loading
// could not tell when that happened.
class Probe : public Component {
  public:
    static constexpr std::string_view kTypeName = "Probe";
    ObjectRef later;
    bool saw_later = false;
    void describe(Fields& fields) override { fields("later", later); }

  protected:
    void on_create() override { saw_later = static_cast<bool>(later); }
};

TEST_F(SceneFileTest, ComponentsWaitUntilTheWholeFileIsRead) {
    // on_create sees fields and references already set, even to objects later in the file.
    registry_.add<Probe>();
    // A refers to B, which comes after it. Creating A as soon as it was read would leave the
    // reference empty in on_create.
    ASSERT_THAT(load(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "later": "B"}]},
                                     {"name": "B"}]})"),
                IsEmpty());
    EXPECT_TRUE(engine().find("A")->get_component<Probe>()->saw_later);
}

class SceneFileSourceTest : public SceneFileTest {};

TEST_F(SceneFileSourceTest, NamesMustBePlainFileStems) {
    // A dot is allowed inside a name but not at its start, which also rules out "..". Both kinds
    // of slash are refused on every platform, so a name cannot lead out of the scene directory.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"MainMenu", true},
        {"Level 1", true},
        {"Game-Play_2", true},
        {"a.b", true},
        {"", false},
        {"../secret", false},
        {"a/b", false},
        {"..", false},
        {".hidden", false},
        {"a\\b", false},
        {"/etc/passwd", false},
        {std::string("a\0b", 3), false},
    };
    // Names with a zero byte are built with an explicit length: from a plain literal the string
    // would end at that byte and become "a", which is valid.
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(is_valid_scene_name(name), valid) << name;
    }
}

TEST_F(SceneFileSourceTest, LoadsScenesFromItsDirectoryOnly) {
    const std::filesystem::path scenes = dir_ / "scenes";
    std::filesystem::create_directory(scenes);
    std::ofstream(scenes / "Menu.json")
        << R"({"objects": [{"name": "Title", "components": [{"type": "Txt"}]}]})";
    // The file really exists one level up, so has("../secret") must be false because of the name
    // and not because nothing is there.
    std::ofstream(dir_ / "secret.json") << R"({"objects": [{"name": "Secret"}]})";

    auto source = std::make_shared<SceneFileSource>(scenes, registry_);
    EXPECT_TRUE(source->has("Menu"));
    EXPECT_FALSE(source->has("Nope"));
    EXPECT_FALSE(source->has("../secret"));

    host().scenes().set_source(source);
    // The refused request is logged and does not get in the way of the next one, which the step
    // carries out.
    engine().load_scene("../secret");
    engine().load_scene("Menu");
    engine().step();

    EXPECT_EQ(engine().active_scene_name(), "Menu");
    EXPECT_NE(engine().find("Title"), nullptr);
    EXPECT_EQ(engine().find("Secret"), nullptr);
    const auto lines = log_lines();
    ASSERT_THAT(lines, SizeIs(2));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("../secret"));
    // The second line is the content error from Menu.json. The scene became active all the same,
    // with Title built but lacking the unknown component.
    EXPECT_EQ(lines[1], "[error] " + (scenes / "Menu.json").generic_string() +
                            ": Title: Txt: unknown component type");
}

// A scene is parsed once, but a file changed on disk since must never be built from the old text.
TEST_F(SceneFileSourceTest, BuildsFromTheParsedFileUntilTheFileChanges) {
    const std::filesystem::path scenes = dir_ / "scenes";
    std::filesystem::create_directory(scenes);
    const auto write_menu = [&](const std::string& text) {
        std::ofstream(scenes / "Menu.json", std::ios::trunc) << text;
    };
    // load_scene asks for the scene and step() performs the change, so both are needed before
    // anything is looked up.
    const auto load_menu = [&] {
        engine().load_scene("Menu");
        engine().step();
    };
    write_menu(R"({"objects": [{"name": "Title", "children": [{"name": "Line"}]}]})");
    host().scenes().set_source(std::make_shared<SceneFileSource>(scenes, registry_));

    load_menu();
    // The second load runs with the file untouched and must still give a complete scene.
    load_menu();
    EXPECT_NE(engine().find("Title/Line"), nullptr);

    // The new text differs from the old in length as well as content, so the change can be told
    // even where file times are too coarse to separate two quick writes.
    write_menu(R"({"objects": [{"name": "Heading"}, {"name": "Footer"}]})");
    load_menu();
    EXPECT_EQ(engine().find("Title"), nullptr);
    EXPECT_NE(engine().find("Footer"), nullptr);

    // Once the file is broken, the last good version must not be built in its place: the old
    // objects go and one error is logged.
    write_menu(R"({"objects": [)");
    load_menu();
    EXPECT_EQ(engine().find("Footer"), nullptr);
    const auto lines = log_lines();
    ASSERT_THAT(lines, SizeIs(1));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("Menu.json: invalid JSON"));
}

// Every build from the file prepared once makes the whole scene afresh, its references pointing
// into that build, and reports the file's faults again.
TEST_F(SceneFileSourceTest, EachBuildFromThePreparedFileIsWholeAndReportsItsFaults) {
    const std::filesystem::path scenes = dir_ / "scenes";
    std::filesystem::create_directory(scenes);
    std::ofstream(scenes / "Arena.json") << R"({"objects": [
        {"name": "Director", "tag": "Boss", "position": [1, 2, 3], "colour": 1,
         "components": [{"type": "Spawner", "enabled": false, "target": "Director/Muzzle",
                         "prefab": "@Enemy"}],
         "children": [{"name": "Muzzle", "components": [{"type": "Marker", "number": 4}]},
                      {"name": "Spare", "active": false}]}],
      "templates": [{"name": "Enemy", "children": [{"name": "Gun"}]}]})";
    host().scenes().set_source(std::make_shared<SceneFileSource>(scenes, registry_));
    // Three builds from one unchanged file. Whatever an earlier build altered in the prepared data
    // would show up in a later round.
    for (int build = 1; build <= 3; ++build) {
        SCOPED_TRACE(build);
        engine().load_scene("Arena");
        engine().step();
        SceneObject* director = engine().find("Director");
        ASSERT_NE(director, nullptr);
        EXPECT_EQ(director->tag(), "Boss");
        ASSERT_NE(director->find_child("Spare"), nullptr);
        EXPECT_FALSE(director->find_child("Spare")->active_self());
        EXPECT_EQ(director->transform().local_position(), (Vec3{1, 2, 3}));
        const auto* spawner = director->get_component<Spawner>();
        ASSERT_NE(spawner, nullptr);
        EXPECT_FALSE(spawner->enabled());
        // The reference must equal the object found in the present scene, so it cannot still point
        // into an earlier build.
        EXPECT_EQ(spawner->target.get(), engine().find("Director/Muzzle"));
        EXPECT_EQ(spawner->target->get_component<Marker>()->number, 4);
        ASSERT_NE(spawner->prefab.get(), nullptr);
        EXPECT_EQ(spawner->prefab->path(), "@Enemy");
        EXPECT_NE(spawner->prefab->find_child("Gun"), nullptr);
        // The log is not cleared between rounds, so its length must equal the number of the build:
        // one report of the unknown member each time.
        EXPECT_EQ(log_lines().size(), static_cast<std::size_t>(build));
        EXPECT_THAT(log_lines().back(),
                    ::testing::EndsWith("Arena.json: Director: colour: unknown member"));
    }
}

TEST(ComponentRegistry, KnowsTheEngineComponents) {
    // A registry built here, apart from the fixture's, so it knows the engine's components and not
    // the test ones. ElementsAre also checks the order, which is alphabetical.
    ComponentRegistry registry;
    register_engine_components(registry);
    EXPECT_THAT(registry.names(),
                ElementsAre("AudioSource", "Button", "Canvas", "CanvasGroup", "CanvasScaler",
                            "Collider", "Image", "RectTransform", "Slider", "Text"));
    EXPECT_FALSE(registry.contains("Marker"));
}

// Prepared scenes keep the kinds they found; a name registered again must make its new kind.
TEST_F(SceneFileTest, AKindFoundOnceMakesWhatItsNameIsRegisteredAs) {
    ComponentRegistry registry;
    registry.add<Marker>();
    const ComponentRegistry::Kind found = registry.find("Marker");
    ASSERT_TRUE(found);
    EXPECT_FALSE(registry.find("Unknown"));
    // The unary plus turns the lambda into a plain function pointer. The name now leads to a
    // Spawner, and the kind found before this must follow the change.
    registry.add(
        "Marker", +[]() -> std::unique_ptr<Component> { return std::make_unique<Spawner>(); });
    SceneObject& holder = engine().create_object("Holder");
    Component& made = registry.add_to(holder, found);
    EXPECT_NE(dynamic_cast<Spawner*>(&made), nullptr);
    // The type name comes from the registration and not from the class: the object is a Spawner,
    // yet it answers to "Marker".
    EXPECT_EQ(made.type_name(), "Marker");
    // An empty kind, such as a failed find() returns, is refused with an exception.
    EXPECT_THROW(registry.add_to(holder, ComponentRegistry::Kind()), std::invalid_argument);
}

TEST_F(SceneFileTest, ComponentsOutliveTheirRegistry) {
    SceneObject& holder = engine().create_object("Holder");
    {
        ComponentRegistry registry;
        // The name is joined at run time, so it does not live in the program's constant data as a
        // literal would. The component must still be able to give its name after both this string
        // and the registry are gone, or the checks after the block would read freed memory.
        registry.add(
            std::string("Short") + "Lived",
            +[]() -> std::unique_ptr<Component> { return std::make_unique<Marker>(); });
        registry.add_to(holder, "ShortLived");
        EXPECT_THROW(registry.add_to(holder, "Unknown"), std::invalid_argument);
    }
    EXPECT_EQ(holder.components().at(0)->type_name(), "ShortLived");
    EXPECT_NE(holder.get_component_by_type_name("ShortLived"), nullptr);
}

}  // namespace
}  // namespace sortie::engine
