/*
 * Checks the sprite pipeline from the art folder to the screen: pictures packed into one sheet,
 * the JSON table that picks a sprite for an object, the atlas that draws sprites, and the painter
 * that animates people and ground on top of it. Some tests load the shipped art to catch a missing
 * or blank picture; others write a tiny art folder so that the expected pixels can be worked out
 * by hand. Drawing goes through SDL's software renderer into a surface in memory, which is then
 * read back byte by byte.
 */
#include "client/sprite_atlas.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "client/sprite_painter.hpp"
#include "fresh_engine.hpp"
#include "platform/engine/audio.hpp"
#include "platform/kits/shooter/player.hpp"
#include "temp_dir.hpp"

namespace sortie::client {
namespace {

// Expects four bytes a pixel with alpha last. Rows are stepped by the surface's pitch, which may
// be larger than width times four.
std::uint8_t alpha_at(const SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) +
                      static_cast<std::ptrdiff_t>(y) * surface->pitch;
    return row[x * 4 + 3];
}

// Counts the pixels that are more than half opaque, so faint edge smoothing alone does not make a
// frame count as drawn.
int opaque_pixels(const SDL_Surface* surface, SDL_Rect cell) {
    int count = 0;
    for (int y = cell.y; y < cell.y + cell.h; ++y) {
        for (int x = cell.x; x < cell.x + cell.w; ++x) {
            count += alpha_at(surface, x, y) > 128 ? 1 : 0;
        }
    }
    return count;
}

// Edges are half-open, so cells that only touch do not overlap: one covering x 0 to 8 and one
// starting at x 8 fail the test 8 < 8.
bool overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(SpriteSheetTest, TheShippedArtPacksIntoOneSheetWithEveryFrameDrawn) {
    const SpriteSheet sheet = SpriteSheet::load(default_art_dir());
    const SDL_Surface* surface = sheet.surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_LE(surface->w, 2048);
    EXPECT_LE(surface->h, 4096);
    std::vector<SDL_Rect> cells;
    for (const SpriteInfo& sprite : sheet.sprites()) {
        SCOPED_TRACE(sprite.name);
        ASSERT_GE(sprite.frames(), 1);
        for (const SDL_Rect& cell : sprite.cells) {
            EXPECT_GE(cell.x, 0);
            EXPECT_GE(cell.y, 0);
            EXPECT_LE(cell.x + cell.w, surface->w);
            EXPECT_LE(cell.y + cell.h, surface->h);
            // An SVG the rasteriser cannot follow comes out empty rather than failing.
            EXPECT_GE(opaque_pixels(surface, cell), 8) << "a blank frame";
            // Each cell is compared with those collected before it and added afterwards, so each
            // pair in the sheet is compared once and no cell meets itself.
            for (const SDL_Rect& other : cells) {
                EXPECT_FALSE(overlap(cell, other));
            }
            cells.push_back(cell);
        }
    }
    // These sprites are meant to move, so a single frame would load without error and yet stand
    // still on screen.
    for (const char* animated : {"soldier", "enemy_grunt", "enemy_grunt_death", "coin",
                                 "helicopter_rotor", "muzzle_flash", "spark"}) {
        const SpriteInfo* info = sheet.info(sheet.find(animated));
        ASSERT_NE(info, nullptr) << animated;
        EXPECT_GE(info->frames(), 2) << animated;
    }
}

// Reads sprites.json a second time as a SpriteTable and looks up the names it gives in the loaded
// sheet. A misspelt sprite name in a rule, weapon slot, marker or ground would show up here.
TEST(SpriteSheetTest, EverySpriteTheTableNamesExists) {
    const std::filesystem::path dir = default_art_dir();
    const SpriteSheet sheet = SpriteSheet::load(dir);
    std::ifstream in(dir / "sprites.json");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const SpriteTable table = SpriteTable::parse(text, "sprites.json");
    const auto exists = [&sheet](std::string_view name) { return sheet.find(name).valid(); };

    // This test has no engine fixture, so it takes a new engine itself and resets it again at the
    // end, leaving none of its objects to later tests.
    engine::Engine& engine = engine::Engine::reset();
    for (const char* name : {"Soldier", "Ranger", "Heavy", "Grunt", "Brute", "Scout", "Crate3",
                             "Finish2", "Supplies", "Convoy", "Helicopter", "Radar", "Smoke"}) {
        SCOPED_TRACE(name);
        engine::SceneObject& object = engine.create_object(name);
        const std::string_view kind(name);
        // Rules may test the tag or a component as well as the name, so the objects get the ones
        // they need to match before look_for() is asked.
        if (kind == "Grunt" || kind == "Brute" || kind == "Scout") {
            object.set_tag("Enemy");
        }
        if (kind == "Soldier" || kind == "Ranger" || kind == "Heavy") {
            object.add_component<kits::ShooterPlayer>();
        }
        const ObjectLook* look = table.look_for(object);
        ASSERT_NE(look, nullptr);
        EXPECT_TRUE(exists(look->sprite));
        // A death or overlay sprite is optional and empty when a look has none; only a name that
        // is given must exist.
        EXPECT_TRUE(look->death.empty() || exists(look->death));
        EXPECT_TRUE(look->overlay.empty() || exists(look->overlay));
    }
    for (int slot = 0; slot < 10; ++slot) {
        EXPECT_TRUE(exists(table.weapon(slot))) << "weapon slot " << slot;
    }
    for (const char* marker : {"enemy_dot", "health_dot", "player", "finish"}) {
        EXPECT_TRUE(exists(table.marker(marker))) << marker;
    }
    for (const char* picture : {"ground_city", "ground_desert"}) {
        const GroundLayout* ground = table.ground(picture);
        ASSERT_NE(ground, nullptr) << picture;
        EXPECT_TRUE(exists(ground->tile));
        // An empty list would let the loop below pass without checking a single piece.
        EXPECT_FALSE(ground->decor.empty());
        for (const Decor& piece : ground->decor) {
            EXPECT_TRUE(exists(piece.sprite)) << picture << ": " << piece.sprite;
        }
    }
    engine::Engine::reset();
}

class SpriteTableTest : public testing::FreshEngineTest {};

TEST_F(SpriteTableTest, TheFirstRuleWhoseEveryTestHoldsWins) {
    // The order of the rules matters: a tagged Boss meets both of the first two, and the first
    // gives its look. The later rules test a component and a name prefix, so each kind of test
    // decides at least one object.
    const SpriteTable table = SpriteTable::parse(R"({"objects": [
        {"name": "Boss", "tag": "Enemy", "sprite": "boss", "death": "boss_down"},
        {"tag": "Enemy", "sprite": "enemy"},
        {"component": "AudioSource", "sprite": "speaker"},
        {"name_prefix": "Crate", "sprite": "crate"}
    ], "weapons": ["knife", "gun"], "markers": {"enemy_dot": "red_dot"},
       "pictures": {"lock": "padlock"},
       "views": {"Intro": {"ground": "grass", "origin": [0, 0, 5], "focus": [1, 2, 3], "zoom": 8}},
       "intro": {"while_active": "DropCamera", "sprite": "chopper", "overlay": "blades", "spin": 90}})",
                                                 "test.json");
    engine::SceneObject& boss = engine().create_object("Boss");
    boss.set_tag("Enemy");
    engine::SceneObject& untagged_boss = engine().create_object("Boss");
    engine::SceneObject& grunt = engine().create_object("Grunt");
    grunt.set_tag("Enemy");
    engine::SceneObject& speaker = engine().create_object("Radio");
    speaker.add_component<engine::AudioSource>();
    engine::SceneObject& crate = engine().create_object("Crate12");
    engine::SceneObject& barrel = engine().create_object("Barrel");

    ASSERT_NE(table.look_for(boss), nullptr);
    EXPECT_EQ(table.look_for(boss)->sprite, "boss");
    EXPECT_EQ(table.look_for(boss)->death, "boss_down");
    // This Boss has the name but not the tag, so the first rule fails on one of its two tests and
    // no later rule fits.
    EXPECT_EQ(table.look_for(untagged_boss), nullptr) << "a rule needs all of its tests";
    EXPECT_EQ(table.look_for(grunt)->sprite, "enemy");
    EXPECT_EQ(table.look_for(speaker)->sprite, "speaker");
    EXPECT_EQ(table.look_for(crate)->sprite, "crate");
    EXPECT_EQ(table.look_for(barrel), nullptr);
    EXPECT_EQ(table.weapon(1), "gun");
    // The list has two weapons, so slot 2 is just past its end; it and a negative slot give an
    // empty name instead of reading outside the list.
    EXPECT_EQ(table.weapon(2), "");
    EXPECT_EQ(table.weapon(-1), "");
    EXPECT_EQ(table.marker("enemy_dot"), "red_dot");
    EXPECT_EQ(table.marker("nothing"), "");
    EXPECT_EQ(table.picture("lock"), "padlock");
    EXPECT_EQ(table.picture("button"), "");
    const SceneView* intro = table.view("Intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->ground, "grass");
    EXPECT_EQ(intro->origin.z, 5.0f);
    EXPECT_EQ(intro->focus.y, 2.0f);
    EXPECT_EQ(intro->zoom, 8.0f);
    EXPECT_EQ(table.view("GamePlay"), nullptr);
    ASSERT_NE(table.intro(), nullptr);
    EXPECT_EQ(table.intro()->while_active, "DropCamera");
    EXPECT_EQ(table.intro()->look.overlay, "blades");
    // The table above gives no length for the intro, so this is the default.
    EXPECT_EQ(table.intro()->seconds, 10.0f);
    EXPECT_EQ(SpriteTable::parse("{}", "t.json").intro(), nullptr);
}

TEST(SpriteSheetDrawingTest, ArtDrawnOnThreadsPacksTheSameAndNamesTheFirstBadPicture) {
    const testing::TempDir dir;
    // Writes forty sprites, each with its own pixel size and a bar 1 to 8 units wide, so that a
    // cell in the wrong place would change the sheet. The pictures at the two given indexes hold
    // plain words in place of SVG; -1 matches no index and breaks none.
    const auto write_art = [&dir](int broken_a, int broken_b) {
        std::string table = R"({"sprites": {)";
        for (int i = 0; i < 40; ++i) {
            // The number is padded to two digits, so the order of the names is also the order of
            // the numbers.
            const std::string name = "s" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            table += (i > 0 ? ", \"" : "\"") + name + R"(": {"files": [")" + name +
                     R"(.svg"], "size": [8, 8], "pixels": )" + std::to_string(8 + i) + "}";
            std::ofstream(dir / (name + ".svg"))
                << (i == broken_a || i == broken_b
                        ? std::string("plain words")
                        : R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width=")" +
                              std::to_string(1 + i % 8) + R"(" height="8" fill="red"/></svg>)");
        }
        std::ofstream(dir / "sprites.json") << table << "}}";
    };
    // Copies the whole surface, pitch times height, so two sheets compare equal only if each byte
    // agrees.
    const auto pixels = [](const SpriteSheet& sheet) {
        const SDL_Surface* surface = sheet.surface();
        const auto* bytes = static_cast<const unsigned char*>(surface->pixels);
        return std::string(bytes, bytes + static_cast<std::ptrdiff_t>(surface->pitch) * surface->h);
    };
    write_art(-1, -1);
    const SpriteSheet first = SpriteSheet::load(dir.path());
    const SpriteSheet second = SpriteSheet::load(dir.path());
    ASSERT_EQ(first.sprites().size(), 40U);
    EXPECT_EQ(pixels(first), pixels(second));
    // The cell positions are compared too, since drawing code finds a sprite by its cell.
    for (std::size_t i = 0; i < first.sprites().size(); ++i) {
        EXPECT_EQ(first.sprites()[i].cells[0].w, second.sprites()[i].cells[0].w);
        EXPECT_EQ(first.sprites()[i].cells[0].x, second.sprites()[i].cells[0].x);
    }

    // Two pictures are broken, and the later one is passed first. The error must name s05
    // whichever thread meets its bad picture first, so the message stays the same from run to run.
    write_art(31, 5);
    try {
        (void)SpriteSheet::load(dir.path());
        ADD_FAILURE() << "two pictures that are not SVG were taken";
    } catch (const ArtError& error) {
        EXPECT_NE(std::string(error.what()).find("s05.svg"), std::string::npos) << error.what();
    }
    // Given up before it is finished, a drawing stops its threads rather than leaving them.
    { const SheetDrawing abandoned(dir.path()); }
}

TEST(SpriteArtErrorsTest, BadArtIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        const char* table;
        const char* svg;
    };
    // A sound picture for the rows whose fault lies in the table, so that the refusal cannot come
    // from the SVG.
    constexpr const char* kSquare =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8" fill="red"/></svg>)";
    const Case cases[] = {
        {"not JSON", "{", kSquare},
        {"no sprites", R"({"objects": []})", kSquare},
        {"a file that is not there",
         R"({"sprites": {"a": {"files": ["gone.svg"], "size": [8, 8]}}})", kSquare},
        {"a file outside the folder",
         R"({"sprites": {"a": {"files": ["../a.svg"], "size": [8, 8]}}})", kSquare},
        {"no size", R"({"sprites": {"a": {"files": ["a.svg"]}}})", kSquare},
        {"a size of zero", R"({"sprites": {"a": {"files": ["a.svg"], "size": [0, 8]}}})", kSquare},
        {"taller than the sheet",
         R"({"sprites": {"a": {"files": ["a.svg"], "size": [1, 5], "pixels": 5000}}})",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 5"><rect width="1" height="5"/></svg>)"},
        {"a picture that is not SVG", R"({"sprites": {"a": {"files": ["a.svg"], "size": [8, 8]}}})",
         "plain words"},
        {"a bad anchor",
         R"({"sprites": {"a": {"files": ["a.svg"], "size": [8, 8], "anchors": {"m": [1]}}}})",
         kSquare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the files of one from serving another.
        const testing::TempDir dir;
        std::ofstream(dir / "sprites.json") << c.table;
        std::ofstream(dir / "a.svg") << c.svg;
        EXPECT_THROW((void)SpriteSheet::load(dir.path()), ArtError);
    }
    // From here on the text goes straight to the table parser, which needs no picture files to
    // refuse it.
    EXPECT_THROW((void)SpriteTable::parse(R"({"objects": [{"name": "x"}]})", "t.json"), ArtError)
        << "a rule without a sprite";
    EXPECT_THROW(
        (void)SpriteTable::parse(R"({"grounds": {"g": {"decor": [{"sprite": "s"}]}}})", "t.json"),
        ArtError)
        << "scenery placed nowhere";
    EXPECT_THROW((void)SpriteTable::parse(R"({"views": {"Intro": {"focus": [1, 2]}}})", "t.json"),
                 ArtError)
        << "a view looking nowhere";
    EXPECT_THROW((void)SpriteTable::parse(R"({"intro": {"sprite": "chopper"}})", "t.json"),
                 ArtError)
        << "an intro that never starts";
}

/// A small art folder: an arrow pointing north, two frames (red, then blue), a muzzle at its tip.
class SpriteDrawTest : public ::testing::Test {
  protected:
    // The art has to be on disk before the atlas is made, because the atlas loads the folder as it
    // is constructed. The bar covers units 6 to 10 of a 16-unit square and runs its full height,
    // which gives the widths the tests below count on. The muzzle at (8, 0) is the middle of the
    // top edge.
    void SetUp() override {
        const char* frames[] = {"#ff0000", "#0000ff"};
        for (int i = 0; i < 2; ++i) {
            std::ofstream(dir_ / ("arrow_" + std::to_string(i) + ".svg"))
                << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
                << R"(<rect x="6" y="0" width="4" height="16" fill=")" << frames[i]
                << R"("/></svg>)";
        }
        std::ofstream(dir_ / "sprites.json") << R"({"sprites": {"arrow": {
            "files": ["arrow_0.svg", "arrow_1.svg"], "size": [16, 16], "world": 2, "pixels": 32,
            "anchors": {"muzzle": [8, 0]}}}})";
        // The software renderer draws into this surface, so the tests can read the result straight
        // from its memory.
        surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32));
        renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
        ASSERT_NE(renderer_, nullptr) << sdl_error();
        atlas_ = std::make_unique<SpriteAtlas>(renderer_.get(), dir_.path());
        clear();
    }

    // Paints opaque black, so a pixel that reads 0 is one no sprite has coloured.
    void clear() {
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
    }
    // Gives the colour as 0xRRGGBB and leaves alpha out. SDL may hold drawing commands back in a
    // batch, so without the flush the surface could still show the picture from before the last
    // draw.
    [[nodiscard]] std::uint32_t pixel(int x, int y) const {
        SDL_RenderFlush(renderer_.get());
        const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) +
                          static_cast<std::ptrdiff_t>(y) * surface_->pitch;
        const std::uint8_t* p = row + x * 4;
        return (std::uint32_t{p[0]} << 16U) | (std::uint32_t{p[1]} << 8U) | p[2];
    }

    // Members are destroyed in reverse order, so the atlas goes before the renderer it was made
    // with, and the renderer before the surface it draws into.
    testing::TempDir dir_;
    SurfacePtr surface_;
    RendererPtr renderer_;
    std::unique_ptr<SpriteAtlas> atlas_;
};

TEST_F(SpriteDrawTest, SpritesLandWhereAskedTurnedAndInTheirFrame) {
    const SpriteRef arrow = atlas_->find("arrow");
    ASSERT_TRUE(arrow.valid());
    // 2 world units at 10 pixels a unit: a 20 x 20 box round (50, 50), the bar 5 pixels wide.
    EXPECT_TRUE(atlas_->draw(renderer_.get(), arrow, {{50, 50}, 0, 10}));
    // The box spans 40 to 60 both ways and the bar x 47.5 to 52.5, so (50, 42) is on the bar, (42,
    // 50) is beside it and (50, 65) is below the box.
    EXPECT_EQ(pixel(50, 42), 0xFF0000U);
    EXPECT_EQ(pixel(42, 50), 0x000000U);
    EXPECT_EQ(pixel(50, 65), 0x000000U) << "nothing beyond the sprite's box";

    clear();
    // At 90 degrees the bar lies along x from 40 to 60, so (58, 50) is now coloured and (50, 42)
    // is not. The arrow has two frames and 3 modulo 2 is 1, the blue one.
    atlas_->draw(renderer_.get(), arrow, {{50, 50}, 90, 10, {255, 255, 255, 255}, 3});
    EXPECT_EQ(pixel(58, 50), 0x0000FFU) << "turned to the east, frame 3 wraps to frame 1";
    EXPECT_EQ(pixel(50, 42), 0x000000U);

    clear();
    // Full transparency, an unknown name and a position that is not a number each return false and
    // leave the surface black; (50, 45) would be on the bar had one of them drawn.
    EXPECT_FALSE(atlas_->draw(renderer_.get(), arrow, {{50, 50}, 0, 10, {255, 255, 255, 0}, 0}));
    EXPECT_FALSE(atlas_->draw(renderer_.get(), "missing", {{50, 50}, 0, 10}));
    EXPECT_FALSE(atlas_->draw(renderer_.get(), arrow, {{std::nanf(""), 50}, 0, 10}));
    EXPECT_EQ(pixel(50, 45), 0x000000U);

    // The anchor lies 8 of 16 picture units above the centre, which is 10 pixels at this scale:
    // (50, 40). Turned by 90 degrees it moves to (60, 50).
    const SDL_FPoint north = atlas_->anchor(arrow, "muzzle", {{50, 50}, 0, 10});
    EXPECT_NEAR(north.x, 50.0f, 1e-3f);
    EXPECT_NEAR(north.y, 40.0f, 1e-3f);
    const SDL_FPoint east = atlas_->anchor(arrow, "muzzle", {{50, 50}, 90, 10});
    EXPECT_NEAR(east.x, 60.0f, 1e-3f);
    EXPECT_NEAR(east.y, 50.0f, 1e-3f);
    // An unknown anchor falls back to the sprite's own position; the muzzle in the same pose would
    // give x = 60.
    const SDL_FPoint none = atlas_->anchor(arrow, "nothing", {{50, 50}, 90, 10});
    EXPECT_EQ(none.x, 50.0f);
}

TEST_F(SpriteDrawTest, TilesCoverTheAreaAndStretchesReachTheirEnd) {
    // The arrow's bar, 8 pixels apart from x = 3: columns 4 and 5 of every tile are red.
    atlas_->draw_tiled(renderer_.get(), atlas_->find("arrow"), {0, 0, 100, 100}, {3, 3}, 8);
    // x = 47 is 4 pixels into a tile and on its bar, while x = 43 is the tile's first column and
    // blank. Rows 0 and 99 show that tiles also fill the area before the origin at 3 and up to the
    // far edge.
    for (const int y : {0, 37, 99}) {
        EXPECT_EQ(pixel(3 + 8 * 5 + 4, y), 0xFF0000U) << y;
        EXPECT_EQ(pixel(3 + 8 * 5, y), 0x000000U) << y;
    }
    clear();
    // A square sprite fitted into a wide box: 40 x 40 in its middle.
    EXPECT_TRUE(atlas_->draw_fitted(renderer_.get(), atlas_->find("arrow"), {0, 0, 100, 40}));
    EXPECT_EQ(pixel(50, 2), 0xFF0000U);
    EXPECT_EQ(pixel(50, 39), 0xFF0000U);
    // The sprite spans x 30 to 70 and its bar 45 to 55. Stretched to the full 100 pixels the bar
    // would reach from 37.5 to 62.5 and colour x = 40.
    EXPECT_EQ(pixel(40, 20), 0x000000U) << "the bar keeps its width";
    EXPECT_FALSE(atlas_->draw_fitted(renderer_.get(), atlas_->find("arrow"), {0, 0, 0, 40}));
    clear();
    atlas_->draw_between(renderer_.get(), atlas_->find("arrow"), {10, 50}, {90, 50}, 12);
    // The probes sit 2 pixels inside either end of the line from x = 10 to x = 90, so a stretch
    // that fell short would miss one of them.
    EXPECT_EQ(pixel(12, 50), 0xFF0000U);
    EXPECT_EQ(pixel(88, 50), 0xFF0000U);
    EXPECT_EQ(pixel(50, 40), 0x000000U) << "the stretch lies along its line";
}

TEST(SpriteFramesTest, WalksCycleAndFallsHoldTheirLastFrame) {
    struct Case {
        float distance;
        int frame;
    };
    // The frame is the distance in steps of 0.5, whole steps only, modulo 4: 1.9 is 3.8 steps and
    // gives 3, while 2.0 is 4 steps and gives 0 again. The sign is ignored, so -0.6 counts as 1.2
    // steps. A huge distance and NaN still give a valid frame.
    for (const Case c : {Case{0.0f, 0}, Case{0.5f, 1}, Case{1.9f, 3}, Case{2.0f, 0}, Case{-0.6f, 1},
                         Case{1e30f, 0}, Case{std::nanf(""), 0}}) {
        EXPECT_EQ(walk_frame(c.distance, 0.5f, 4), c.frame) << c.distance;
    }
    // A step length of zero gives the first frame instead of a division by zero.
    EXPECT_EQ(walk_frame(3.0f, 0.0f, 4), 0);
    EXPECT_EQ(once_frame(0.0, 10.0f, 3), 0);
    // 0.15 s at 10 frames a second is 1.5 frames and gives frame 1. Later times stop at the last
    // frame, 2, even at 1e300 s, which no int could hold; a rate of NaN gives frame 0.
    EXPECT_EQ(once_frame(0.15, 10.0f, 3), 1);
    EXPECT_EQ(once_frame(9.0, 10.0f, 3), 2);
    EXPECT_EQ(once_frame(1e300, 10.0f, 3), 2);
    EXPECT_EQ(once_frame(1.0, std::nanf(""), 3), 0);
}

class SpritePainterTest : public testing::FreshEngineTest {};

TEST_F(SpritePainterTest, PeopleStepAsTheyWalkAndFallOnce) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_RGBA32));
    RendererPtr renderer(SDL_CreateSoftwareRenderer(surface.get()));
    SpriteAtlas atlas(renderer.get(), default_art_dir());
    SpritePainter painter(atlas);
    const WorldCamera camera{{0, 0, 0}, {100, 100}, 20};
    engine::SceneObject& grunt = engine().create_object("Grunt");
    grunt.set_tag("Enemy");

    // Clears the surface, moves the grunt to x, draws it as one whole frame and returns a copy of
    // the pixels, since the next call overwrites the surface. end_frame() closes each drawing, and
    // the painter carries what it knows of the grunt's walk from one call to the next.
    const auto draw_at = [&](float x) {
        SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer.get());
        grunt.transform().set_position({x, 0, 0});
        EXPECT_TRUE(painter.person(renderer.get(), camera, grunt, 0.0f));
        painter.end_frame();
        SDL_RenderFlush(renderer.get());
        return std::vector<std::uint8_t>(
            static_cast<std::uint8_t*>(surface->pixels),
            static_cast<std::uint8_t*>(surface->pixels) + surface->pitch * surface->h);
    };
    // Drawn each time at the same spot, so only the frame can differ.
    const auto standing = draw_at(0.0f);
    EXPECT_EQ(draw_at(0.0f), standing) << "standing still keeps the frame";
    (void)draw_at(0.3f);
    // The grunt went 0.3 units out and 0.3 back, so it is where it began but has walked further.
    // The picture can differ only because the frame follows the distance covered, not the
    // position.
    EXPECT_NE(draw_at(0.0f), standing) << "walking moves the legs";

    // Ten seconds after the fall the body is still drawn. A Stone has no death sprite to show, so
    // the call below returns false.
    EXPECT_TRUE(painter.fallen(renderer.get(), camera, grunt, 0.0f, 10.0));
    EXPECT_FALSE(painter.fallen(renderer.get(), camera, engine().create_object("Stone"), 0, 10.0));

    EXPECT_TRUE(painter.object(renderer.get(), camera, engine().create_object("Crate1"), 0.0f,
                               std::nan("")))
        << "a clock that makes no sense shows the first frame";

    // With no intro camera in the scene the painter draws nothing and says so; the same call is
    // repeated with the camera present and then switched off.
    EXPECT_FALSE(painter.intro(renderer.get(), camera, engine(), {0, 0, 0}));
    engine::SceneObject& intro_camera = engine().create_object("LandCamera");
    EXPECT_TRUE(painter.intro(renderer.get(), camera, engine(), {0, 0, 0}))
        << "the helicopter flies while the intro camera is on";
    intro_camera.set_active(false);
    EXPECT_FALSE(painter.intro(renderer.get(), camera, engine(), {0, 0, 0}));
}

// Draws the same view with two painters, one keeping the ground in a texture and one drawing it
// directly, and compares the pixels. They share the atlas but not the cache, so the direct painter
// gives an independent reference.
TEST_F(SpritePainterTest, TheCachedGroundLooksAsTheGroundDrawnAnewWhereverTheViewGoes) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 160, 90, 32, SDL_PIXELFORMAT_RGBA32));
    RendererPtr renderer(SDL_CreateSoftwareRenderer(surface.get()));
    SpriteAtlas atlas(renderer.get(), default_art_dir());
    SpritePainter cached(atlas);
    SpritePainter direct(atlas);
    const SDL_FRect screen{0, 0, 160, 90};
    const auto ground_at = [&](float x, float z, bool use_cache) {
        // Magenta marks what the ground leaves bare, and the scan of the first picture below fails
        // on any pixel that still has exactly this colour.
        SDL_SetRenderDrawColor(renderer.get(), 255, 0, 255, 255);
        SDL_RenderClear(renderer.get());
        const WorldCamera camera{{x, 0, z}, {80, 45}, 7};
        EXPECT_TRUE(
            use_cache
                ? cached.ground_cached(renderer.get(), camera, "ground_city", {0, 0, 0}, screen)
                : direct.ground(renderer.get(), camera, "ground_city", {0, 0, 0}, screen));
        SDL_RenderFlush(renderer.get());
        const auto* bytes = static_cast<const std::uint8_t*>(surface->pixels);
        return std::vector<std::uint8_t>(bytes, bytes + surface->pitch * surface->h);
    };
    const auto first = ground_at(0, 0, true);
    for (std::size_t i = 0; i < first.size(); i += 4) {
        ASSERT_FALSE(first[i] == 255 && first[i + 1] == 0 && first[i + 2] == 255)
            << "the ground covers the screen";
    }
    // Drawn into the texture a pixel's fraction off where it would be drawn anew, so the two
    // agree but for the odd edge pixel.
    const auto alike = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        std::size_t apart = 0;
        for (std::size_t i = 0; i < a.size(); i += 4) {
            int most = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                most = std::max(most, std::abs(int{a[i + k]} - int{b[i + k]}));
            }
            apart += most > 48 ? 1U : 0U;
        }
        return apart * 100 < a.size() / 4;
    };
    EXPECT_TRUE(alike(ground_at(0, 0, false), first));
    // A step within the margin moves the drawn texture; far off it is drawn again.
    for (const auto& [x, z] : {std::pair{1.0f, -2.0f}, {30.0f, -20.0f}, {0.0f, 0.0f}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(z));
        EXPECT_TRUE(alike(ground_at(x, z, true), ground_at(x, z, false)));
    }
    // Guards the comparison itself: if the ground looked the same everywhere, the checks above
    // would pass even with a cache that ignored the camera.
    EXPECT_FALSE(alike(ground_at(30, -20, true), first)) << "and the view did move";
    // A ground the table does not name is refused, even though the cache still holds another one.
    EXPECT_FALSE(cached.ground_cached(renderer.get(), {{0, 0, 0}, {80, 45}, 7}, "ground_moon",
                                      {0, 0, 0}, screen));
}

}  // namespace
}  // namespace sortie::client
