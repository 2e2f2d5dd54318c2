/*
 * Turns a folder of SVG pictures and its sprites.json into one packed texture and draws sprites
 * from it. SheetDrawing reads the table and the listed files, then lets helper threads rasterise
 * them; finish() lends a hand, waits for the helpers and packs the cells into a SpriteSheet.
 * SpriteTable reads other sections of the same JSON text, which say how scene objects, weapon
 * slots, markers, views and grounds look. SpriteAtlas joins the two: it uploads the sheet once and
 * draws cells out of that single texture, whose tint and blend mode are state shared by its draw
 * calls.
 */
#include "client/sprite_atlas.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <system_error>
#include <thread>

#include "game/content_dir.hpp"
#include "platform/engine/scene_object.hpp"

namespace sortie::client {
namespace {

using nlohmann::json;

/// Sheets wider than this are not safe to upload on every renderer (WebGL included).
constexpr int kSheetWidth = 2048;
// pack() throws rather than make a sheet taller than this.
constexpr int kSheetMaxHeight = 4096;
/// Empty pixels around each cell, so filtering never bleeds a neighbour in.
constexpr int kPadding = 2;
/// No sprite is rasterised larger than this, whatever the table asks.
constexpr int kMaxPixels = 1024;

// The file is opened at its end so that tellg() gives its size. A failed tellg() is -1, which the
// max turns into 0, and an empty file gives an empty text.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        throw ArtError("cannot read " + file.string());
    }
    // In one read: a stream copied through its buffer is slow enough to show in the window's
    // start-up.
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        throw ArtError("cannot read " + file.string());
    }
    return text;
}

/// A file name from the table, kept inside the art folder.
std::filesystem::path art_file(const std::filesystem::path& dir, const std::string& name) {
    const std::filesystem::path relative(name);
    if (name.empty() || relative.is_absolute() || relative.has_parent_path()) {
        throw ArtError("sprites.json: \"" + name + "\" is not a file name of the art folder");
    }
    return dir / relative;
}

// Draws one SVG text at the wanted size as RGBA32. It touches no state but its arguments, so
// several threads can run it on different pictures. The text must stay alive for the whole call,
// as SDL_RWFromConstMem reads it in place.
SurfacePtr rasterise(const std::filesystem::path& file, const std::string& text, int width,
                     int height) {
    // SDL_image keeps what it parsed from a file that is not SVG at all; refuse those first.
    if (text.find("<svg") == std::string::npos) {
        throw ArtError(file.string() + " is not an SVG picture");
    }
    SDL_RWops* bytes = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (bytes == nullptr) {
        throw ArtError("cannot read " + file.string() + ": " + sdl_error());
    }
    SurfacePtr loaded(IMG_LoadSizedSVG_RW(bytes, width, height));
    // The SVG loader leaves the stream open, so it is closed here whether or not the drawing
    // worked.
    SDL_RWclose(bytes);
    if (!loaded) {
        throw ArtError("cannot draw " + file.string() + ": " + sdl_error());
    }
    // The sheet has this format too, so cells are copied without conversion and extrude() can
    // treat a pixel as one 32-bit value.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        throw ArtError("cannot convert " + file.string() + ": " + sdl_error());
    }
    return rgba;
}

// Reads a size, scale or duration, which must be finite and above 0. The constructor of
// SheetDrawing divides by the design width and height it gets from here, so letting a zero through
// would spread infinities into every size derived from it.
float number(const json& value, std::string_view what, std::string_view sprite) {
    if (!value.is_number()) {
        throw ArtError("sprites.json: " + std::string(sprite) + ": " + std::string(what) +
                       " is not a number");
    }
    const auto result = value.get<float>();
    if (!std::isfinite(result) || result <= 0.0f) {
        throw ArtError("sprites.json: " + std::string(sprite) + ": " + std::string(what) +
                       " must be above 0");
    }
    return result;
}

// The third argument turns exceptions off: bad text comes back as a discarded value, and so ends
// in an ArtError like the other faults of the table.
json parse_json(std::string_view text, std::string_view file_name) {
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        throw ArtError(std::string(file_name) + ": not a JSON object");
    }
    return document;
}

// A missing key and a wrong type are kept apart: no key means the rule does not set that
// condition, while a number or null under the key throws.
std::optional<std::string> optional_text(const json& rule, const char* key) {
    const auto found = rule.find(key);
    if (found == rule.end()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        throw ArtError(std::string("sprites.json: objects: \"") + key + "\" is not a text");
    }
    return found->get<std::string>();
}

// Only a missing key becomes the empty text; a value of another type still throws.
std::string text_or_empty(const json& node, const char* key) {
    return optional_text(node, key).value_or("");
}

// One frame on its way into the sheet. `sprite` is the index of its SpriteInfo; the width and
// height are first those asked for, then those of the surface really drawn.
struct Pending {
    int sprite = 0;
    int width = 0;
    int height = 0;
    SurfacePtr pixels;
};

/// One picture to draw: its file's name and text (read beforehand, as the browser's files are
/// read on its main thread only), and its size.
struct Rasterising {
    std::filesystem::path file;
    std::string text;
    int width = 0;
    int height = 0;
};

/// Repeats a cell's edge pixels into the padding around it, so a smoothly scaled cell samples
/// its own edge rather than the empty sheet: tiles join without seams.
void extrude(SDL_Surface& sheet, const SDL_Rect& cell) {
    auto* pixels = static_cast<std::uint32_t*>(sheet.pixels);
    // The pitch counts bytes and may include padding at the end of a row; a pixel is four bytes.
    const int stride = sheet.pitch / 4;
    const auto at = [&](int x, int y) -> std::uint32_t& {
        return pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
    };
    // The sides come first, because the rows copied below also span the side padding and so fill
    // the corners. For a cell 10 pixels wide at x = 2, columns 1 and 0 repeat column 2, and
    // columns 12 and 13 repeat column 11.
    for (int y = cell.y; y < cell.y + cell.h; ++y) {
        for (int k = 1; k <= kPadding; ++k) {
            at(cell.x - k, y) = at(cell.x, y);
            at(cell.x + cell.w - 1 + k, y) = at(cell.x + cell.w - 1, y);
        }
    }
    for (int k = 1; k <= kPadding; ++k) {
        for (int x = cell.x - kPadding; x < cell.x + cell.w + kPadding; ++x) {
            at(x, cell.y - k) = at(x, cell.y);
            at(x, cell.y + cell.h - 1 + k) = at(x, cell.y + cell.h - 1);
        }
    }
}

/// Rows of cells, tallest first: simple and tight enough for a few hundred frames.
SurfacePtr pack(std::vector<Pending>& cells, std::vector<SpriteInfo>& sprites) {
    // Pointers are sorted, not the cells themselves, so each cell keeps its index. The copying
    // loop at the end depends on that to append a sprite's frames in the order of its files.
    std::vector<Pending*> order;
    order.reserve(cells.size());
    for (Pending& cell : cells) {
        order.push_back(&cell);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Pending* a, const Pending* b) { return a->height > b->height; });
    std::vector<SDL_Rect> placed(cells.size());
    int x = 0;
    int y = 0;
    int row = 0;
    for (Pending* cell : order) {
        // A cell takes its padding on both sides: two 64 x 64 cells use 68 x 68 each and land at
        // (2, 2) and (70, 2), and a row holds 30 of them.
        const int w = cell->width + 2 * kPadding;
        const int h = cell->height + 2 * kPadding;
        if (w > kSheetWidth) {
            throw ArtError("a sprite of " + sprites[static_cast<std::size_t>(cell->sprite)].name +
                           " is wider than the sheet");
        }
        // The next row starts below the tallest cell of this one, which is its first, as the
        // heights only go down.
        if (x + w > kSheetWidth) {
            x = 0;
            y += row;
            row = 0;
        }
        placed[static_cast<std::size_t>(cell - cells.data())] = {x + kPadding, y + kPadding,
                                                                 cell->width, cell->height};
        x += w;
        row = std::max(row, h);
    }
    // `y` moves on only when a row is closed, so the last row's height is still to be added.
    const int height = y + row;
    if (height > kSheetMaxHeight) {
        throw ArtError("the sprites do not fit one sheet of " + std::to_string(kSheetWidth) +
                       " x " + std::to_string(kSheetMaxHeight));
    }
    // A table without sprites gives a height of 0, hence the least height of 1.
    SurfacePtr sheet(SDL_CreateRGBSurfaceWithFormat(0, kSheetWidth, std::max(height, 1), 32,
                                                    SDL_PIXELFORMAT_RGBA32));
    if (!sheet) {
        throw ArtError("cannot make the sprite sheet: " + sdl_error());
    }
    SDL_FillRect(sheet.get(), nullptr, 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Without blending the alpha is copied as it is. Blending onto the empty sheet would
        // multiply the colours of half-transparent edges by their alpha and darken them.
        SDL_SetSurfaceBlendMode(cells[i].pixels.get(), SDL_BLENDMODE_NONE);
        // SDL_BlitSurface writes the clipped rectangle back into its target, so it gets a copy and
        // `placed` stays as it was.
        SDL_Rect target = placed[i];
        SDL_BlitSurface(cells[i].pixels.get(), nullptr, sheet.get(), &target);
        extrude(*sheet, placed[i]);
        sprites[static_cast<std::size_t>(cells[i].sprite)].cells.push_back(placed[i]);
        // Each picture is freed once it is in the sheet, so the whole set is not held twice until
        // the end.
        cells[i].pixels.reset();
    }
    return sheet;
}

}  // namespace

// SORTIE_ART_DIR wins when it is set and not empty. When no content folder is found, the path is
// "content/art" relative to the working directory.
std::filesystem::path default_art_dir() {
    if (const char* chosen = std::getenv("SORTIE_ART_DIR"); chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    // Beside the scenes, wherever the program found them.
    const std::filesystem::path content = game::content_dir();
    return (content.empty() ? std::filesystem::path("content") : content) / "art";
}

// What the drawing threads share. It lives behind a pointer because the helpers hold its address.
// `jobs`, `cells` and `failures` run in parallel, index for index, and must not be resized once a
// thread has started. No lock is needed, since each index is handled by one thread and the results
// are read after the join.
struct SheetDrawing::State {
    std::string table_text;
    SpriteSheet sheet;
    std::vector<Rasterising> jobs;
    std::vector<Pending> cells;
    std::vector<std::exception_ptr> failures;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> helpers;

    void work() {
        // The atomic increment hands each index to exactly one thread. Every worker ends by
        // drawing a number past the last job, so `next` may finish above the job count.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            try {
                cells[i].pixels =
                    rasterise(jobs[i].file, jobs[i].text, jobs[i].width, jobs[i].height);
                // The surface's own size replaces the one asked for, so that packing and copying
                // go by the pixels that exist.
                cells[i].width = cells[i].pixels->w;
                cells[i].height = cells[i].pixels->h;
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // for finish() to throw on the caller's thread.
                failures[i] = std::current_exception();
            }
        }
    }

    // Clearing the list makes a second call do nothing, which the destructor relies on after
    // finish().
    void join() {
        for (std::thread& helper : helpers) {
            helper.join();
        }
        helpers.clear();
    }
};

// Reads and checks the table and every file on the calling thread, and starts the helpers last.
// The order matters: a constructor that throws does not run its destructor, and destroying a
// std::thread that was not joined ends the program.
SheetDrawing::SheetDrawing(const std::filesystem::path& art_dir)
    : state_(std::make_unique<State>()) {
    state_->table_text = read_file(art_dir / "sprites.json");
    const json document = parse_json(state_->table_text, "sprites.json");
    const auto listed = document.find("sprites");
    if (listed == document.end() || !listed->is_object()) {
        throw ArtError("sprites.json: no \"sprites\" object");
    }
    SpriteSheet& sheet = state_->sheet;
    std::vector<Pending>& cells = state_->cells;
    std::vector<Rasterising>& jobs = state_->jobs;
    for (const auto& [name, entry] : listed->items()) {
        if (!entry.is_object() || !entry.contains("files") || !entry["files"].is_array() ||
            entry["files"].empty() || !entry.contains("size") || !entry["size"].is_array() ||
            entry["size"].size() != 2) {
            throw ArtError("sprites.json: " + name + ": needs \"files\" and a \"size\" pair");
        }
        const float design_width = number(entry["size"][0], "size", name);
        const float design_height = number(entry["size"][1], "size", name);
        const float world = number(entry.value("world", json(1.0)), "world", name);
        // Width of the drawn cell in pixels: 64 when the table gives none, and held to the limit
        // above.
        const float pixels = std::min(number(entry.value("pixels", json(64)), "pixels", name),
                                      static_cast<float>(kMaxPixels));
        SpriteInfo info;
        info.name = name;
        // "world" gives the width in world units and the height follows the design's shape: a size
        // of [32, 48] with a world of 2 is 2 x 3 units.
        info.world = {world, world * design_height / design_width};
        if (const auto anchors = entry.find("anchors"); anchors != entry.end()) {
            for (const auto& [anchor, point] : anchors->items()) {
                if (!point.is_array() || point.size() != 2 || !point[0].is_number() ||
                    !point[1].is_number()) {
                    throw ArtError("sprites.json: " + name + ": anchor " + anchor +
                                   " is not a pair of numbers");
                }
                // The table counts anchors in design units from the top left corner; here they
                // become world units from the centre. In the 32 x 48 design that is 2 x 3 units,
                // the point (16, 0) becomes (0, -1.5), the middle of the top edge.
                info.anchors[anchor] = {
                    (point[0].get<float>() / design_width - 0.5f) * info.world.x,
                    (point[1].get<float>() / design_height - 0.5f) * info.world.y};
            }
        }
        // The index this sprite will have once it is pushed at the end of the loop; its cells and
        // its name entry both use it, so nothing may be pushed in between.
        const int index = static_cast<int>(sheet.sprites_.size());
        const int width = std::max(1, static_cast<int>(std::lround(pixels)));
        const int height =
            std::max(1, static_cast<int>(std::lround(pixels * design_height / design_width)));
        for (const json& file : entry["files"]) {
            if (!file.is_string()) {
                throw ArtError("sprites.json: " + name + ": a file name is not a text");
            }
            Pending cell;
            cell.sprite = index;
            cell.width = width;
            cell.height = height;
            const std::filesystem::path path = art_file(art_dir, file.get<std::string>());
            // Jobs and cells are pushed in pairs, which keeps their indexes in step.
            jobs.push_back({path, read_file(path), width, height});
            cells.push_back(std::move(cell));
        }
        sheet.by_name_.emplace(name, index);
        sheet.sprites_.push_back(std::move(info));
    }
    // One slot per job, made before any thread can write to it.
    state_->failures.resize(jobs.size());
    // Four at most: the browser page keeps that many threads ready beside the game's own.
    const unsigned wanted = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
    // Room first: a vector growing after a thread started could throw past a running thread.
    state_->helpers.reserve(wanted);
    // Counting starts at 1 because the thread that calls finish() is a worker too: four wanted
    // means three helpers. With a single job no helper is started.
    for (unsigned i = 1; i < wanted && i < jobs.size(); ++i) {
        try {
            state_->helpers.emplace_back([state = state_.get()] { state->work(); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: those started and finish() do the rest
        }
    }
}

// The state is null after a move, and then there is nothing to stop. Otherwise a picture already
// being drawn is finished first, so this can wait for a moment.
SheetDrawing::~SheetDrawing() {
    if (state_) {
        state_->next = state_->jobs.size();  // what no thread has begun is not wanted any more
        state_->join();
    }
}

// Call it once: it moves the sheet out. The caller draws whatever jobs are left, then waits for
// the helpers. Of several failures the one with the lowest job index is thrown, whichever thread
// met its own first, so the same bad folder gives the same message.
SpriteSheet SheetDrawing::finish() {
    state_->work();
    state_->join();
    for (const std::exception_ptr& failure : state_->failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    // Comes after the check for failures, because packing reads every cell's pixels and a failed
    // job left none.
    state_->sheet.surface_ = pack(state_->cells, state_->sheet.sprites_);
    return std::move(state_->sheet);
}

// Still readable after finish(), which takes only the sheet; the atlas parses its table from this
// text.
const std::string& SheetDrawing::table_text() const {
    return state_->table_text;
}

SpriteSheet SpriteSheet::load(const std::filesystem::path& art_dir) {
    return SheetDrawing(art_dir).finish();
}

// An unknown name gives a default SpriteRef, not an error.
SpriteRef SpriteSheet::find(std::string_view name) const {
    const auto found = by_name_.find(std::string(name));
    return found == by_name_.end() ? SpriteRef{} : SpriteRef{found->second};
}

// Null for an index outside the list. The atlas's drawing methods look sprites up through here, so
// a reference that names nothing draws nothing.
const SpriteInfo* SpriteSheet::info(SpriteRef sprite) const {
    if (sprite.index < 0 || static_cast<std::size_t>(sprite.index) >= sprites_.size()) {
        return nullptr;
    }
    return &sprites_[static_cast<std::size_t>(sprite.index)];
}

// Every section is optional, and a missing one leaves its part of the table empty. Most malformed
// entries throw an ArtError that names the file, while a few, noted below, fall back to a default
// or are skipped.
SpriteTable SpriteTable::parse(std::string_view text, std::string_view file_name) {
    const json document = parse_json(text, file_name);
    SpriteTable table;
    if (const auto rules = document.find("objects"); rules != document.end()) {
        if (!rules->is_array()) {
            throw ArtError(std::string(file_name) + ": \"objects\" is not a list");
        }
        for (const json& rule : *rules) {
            if (!rule.is_object() || !rule.contains("sprite")) {
                throw ArtError(std::string(file_name) + ": an object rule names no sprite");
            }
            // The rules keep the order of the file, because look_for() takes the first that fits.
            table.rules_.push_back(
                Rule{optional_text(rule, "name"),
                     optional_text(rule, "name_prefix"),
                     optional_text(rule, "tag"),
                     optional_text(rule, "component"),
                     {text_or_empty(rule, "sprite"), text_or_empty(rule, "death"),
                      text_or_empty(rule, "overlay")}});
        }
    }
    if (const auto weapons = document.find("weapons"); weapons != document.end()) {
        if (!weapons->is_array()) {
            throw ArtError(std::string(file_name) + ": \"weapons\" is not a list");
        }
        for (const json& weapon : *weapons) {
            // An entry that is not a text still takes its slot, with an empty name, so the later
            // ones do not shift: in ["a", null, "b"] slot 2 is "b".
            table.weapons_.push_back(weapon.is_string() ? weapon.get<std::string>() : "");
        }
    }
    // Both sections map a name to a sprite, so one loop fills both maps; entries that are not
    // texts are skipped.
    for (const auto& [key, names] :
         {std::pair{"markers", &table.markers_}, std::pair{"pictures", &table.pictures_}}) {
        if (const auto listed = document.find(key); listed != document.end()) {
            for (const auto& [name, sprite] : listed->items()) {
                if (sprite.is_string()) {
                    names->emplace(name, sprite.get<std::string>());
                }
            }
        }
    }
    if (const auto intro = document.find("intro"); intro != document.end()) {
        if (!intro->is_object() || !intro->contains("while_active") || !intro->contains("sprite")) {
            throw ArtError(std::string(file_name) +
                           ": \"intro\" needs \"while_active\" and \"sprite\"");
        }
        IntroFlight flight;
        flight.while_active = text_or_empty(*intro, "while_active");
        // A spin that is missing or not a number means no spin, whereas the flight's seconds must
        // be a number above 0 and are 10 when left out.
        const json spin = intro->value("spin", json(0.0));
        flight.look = {text_or_empty(*intro, "sprite"), "", text_or_empty(*intro, "overlay"),
                       spin.is_number() ? spin.get<float>() : 0.0f};
        flight.seconds = number(intro->value("seconds", json(10.0)), "seconds", "intro");
        table.intro_ = std::move(flight);
    }
    if (const auto views = document.find("views"); views != document.end()) {
        for (const auto& [scene, entry] : views->items()) {
            // value() throws the library's own exception on anything but an object, so such an
            // entry gets a null focus and fails the test below with an ArtError. A missing focus
            // becomes an empty list and fails the same way.
            const json focus = entry.is_object() ? entry.value("focus", json::array()) : json();
            if (!entry.is_object() || !focus.is_array() || focus.size() != 3 ||
                !focus[0].is_number() || !focus[1].is_number() || !focus[2].is_number()) {
                throw ArtError(std::string(file_name) + ": view " + scene +
                               " needs a \"focus\" of three numbers");
            }
            SceneView view;
            view.ground = text_or_empty(entry, "ground");
            view.focus = {focus[0].get<float>(), focus[1].get<float>(), focus[2].get<float>()};
            // Unlike the focus, the origin may be left out and is then zero; one that is present
            // must be three numbers.
            const json origin = entry.value("origin", json::array({0, 0, 0}));
            if (!origin.is_array() || origin.size() != 3 || !origin[0].is_number() ||
                !origin[1].is_number() || !origin[2].is_number()) {
                throw ArtError(std::string(file_name) + ": view " + scene +
                               ": \"origin\" is not three numbers");
            }
            view.origin = {origin[0].get<float>(), origin[1].get<float>(), origin[2].get<float>()};
            view.zoom = number(entry.value("zoom", json(10.0)), "zoom", scene);
            table.views_.emplace(scene, std::move(view));
        }
    }
    if (const auto grounds = document.find("grounds"); grounds != document.end()) {
        for (const auto& [picture, entry] : grounds->items()) {
            if (!entry.is_object()) {
                throw ArtError(std::string(file_name) + ": ground " + picture +
                               " is not an object");
            }
            GroundLayout layout;
            layout.tile = text_or_empty(entry, "tile");
            for (const json& piece : entry.value("decor", json::array())) {
                // On a piece that is not an object, find() gives end(), so the test below can
                // refuse it with a message.
                const auto at = piece.find("at");
                if (!piece.is_object() || at == piece.end() || !at->is_array() || at->size() != 2 ||
                    !(*at)[0].is_number() || !(*at)[1].is_number()) {
                    throw ArtError(std::string(file_name) + ": ground " + picture +
                                   ": a piece of scenery has no \"at\" pair");
                }
                const json angle = piece.value("angle", json(0.0));
                layout.decor.push_back({text_or_empty(piece, "sprite"), (*at)[0].get<float>(),
                                        (*at)[1].get<float>(),
                                        angle.is_number() ? angle.get<float>() : 0.0f});
            }
            table.grounds_.emplace(picture, std::move(layout));
        }
    }
    return table;
}

// A rule fits when all the conditions it sets hold; unset ones are passed over. The first fit
// wins, so narrow rules belong before broad ones, and a rule with no condition at all catches
// everything that reaches it.
const ObjectLook* SpriteTable::look_for(const engine::SceneObject& object) const {
    for (const Rule& rule : rules_) {
        if (rule.name && object.name() != *rule.name) {
            continue;
        }
        if (rule.name_prefix && !object.name().starts_with(*rule.name_prefix)) {
            continue;
        }
        if (rule.tag && object.tag() != *rule.tag) {
            continue;
        }
        if (rule.component && object.get_component_by_type_name(*rule.component) == nullptr) {
            continue;
        }
        return &rule.look;
    }
    return nullptr;
}

// Empty for a slot outside the list as well as for one without a name; callers choose their own
// fallback.
std::string_view SpriteTable::weapon(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= weapons_.size()) {
        return {};
    }
    return weapons_[static_cast<std::size_t>(slot)];
}

// The result points into this table's own text, so it must not outlive the table. An unknown name
// gives an empty view.
std::string_view SpriteTable::marker(std::string_view name) const {
    const auto found = markers_.find(std::string(name));
    return found == markers_.end() ? std::string_view{} : std::string_view(found->second);
}

const SceneView* SpriteTable::view(std::string_view scene) const {
    const auto found = views_.find(std::string(scene));
    return found == views_.end() ? nullptr : &found->second;
}

std::string_view SpriteTable::picture(std::string_view name) const {
    const auto found = pictures_.find(std::string(name));
    return found == pictures_.end() ? std::string_view{} : std::string_view(found->second);
}

const GroundLayout* SpriteTable::ground(std::string_view picture) const {
    const auto found = grounds_.find(std::string(picture));
    return found == grounds_.end() ? nullptr : &found->second;
}

SpriteAtlas::SpriteAtlas(SDL_Renderer* renderer, const std::filesystem::path& art_dir)
    : SpriteAtlas(renderer, SheetDrawing(art_dir)) {}

// Waits for the drawing to end, then parses the table from the text the drawing already holds, so
// sprites.json is not read from disk a second time.
SpriteAtlas::SpriteAtlas(SDL_Renderer* renderer, SheetDrawing&& drawing)
    : sheet_(drawing.finish()), table_(SpriteTable::parse(drawing.table_text(), "sprites.json")) {
    texture_.reset(SDL_CreateTextureFromSurface(renderer, sheet_.surface()));
    if (!texture_) {
        throw ArtError("cannot make the sprite texture: " + sdl_error());
    }
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
    // Smooth scaling: sprites are drawn at many sizes and turned to any angle.
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeLinear);
}

// `tint_` mirrors what the texture was last given, so drawing many sprites in one colour sets it
// once. Changing the texture's colour or alpha anywhere else would leave the mirror wrong and the
// next change skipped.
void SpriteAtlas::set_tint(SDL_Color tint) {
    if (tint.r != tint_.r || tint.g != tint_.g || tint.b != tint_.b) {
        SDL_SetTextureColorMod(texture_.get(), tint.r, tint.g, tint.b);
    }
    if (tint.a != tint_.a) {
        SDL_SetTextureAlphaMod(texture_.get(), tint.a);
    }
    tint_ = tint;
}

// Draws one frame centred on `how.centre`. False means that nothing was drawn: an unknown sprite,
// a fully transparent tint, a scale or centre that is not finite, or a failure in SDL.
bool SpriteAtlas::draw(SDL_Renderer* renderer, SpriteRef sprite, const SpriteDraw& how) {
    const SpriteInfo* info = sheet_.info(sprite);
    if (info == nullptr || info->cells.empty() || how.tint.a == 0 ||
        !std::isfinite(how.pixels_per_unit) || !std::isfinite(how.centre.x) ||
        !std::isfinite(how.centre.y)) {
        return false;
    }
    const int frames = info->frames();
    // The remainder of a negative number is negative in C++, so it is lifted and reduced again:
    // frame -1 of 4 becomes 3, and frame 5 becomes 1.
    const int frame = ((how.frame % frames) + frames) % frames;
    const SDL_Rect& cell = info->cells[static_cast<std::size_t>(frame)];
    const float w = info->world.x * how.pixels_per_unit;
    const float h = info->world.y * how.pixels_per_unit;
    const SDL_FRect target{how.centre.x - w / 2.0f, how.centre.y - h / 2.0f, w, h};
    set_tint(how.tint);
    const double angle = std::isfinite(how.angle) ? static_cast<double>(how.angle) : 0.0;
    if (angle == 0.0) {
        return SDL_RenderCopyF(renderer, texture_.get(), &cell, &target) == 0;
    }
    return SDL_RenderCopyExF(renderer, texture_.get(), &cell, &target, angle, nullptr,
                             SDL_FLIP_NONE) == 0;
}

// Stretches the sprite's first cell from one point to the other, `width` across, as for a beam or
// a trail.
bool SpriteAtlas::draw_between(SDL_Renderer* renderer, SpriteRef sprite, SDL_FPoint from,
                               SDL_FPoint to, float width, SDL_Color tint) {
    const SpriteInfo* info = sheet_.info(sprite);
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::hypot(dx, dy);
    // Written as a negated test so that a NaN length is refused along with a zero one.
    if (info == nullptr || info->cells.empty() || !(length > 0.0f) || !std::isfinite(length)) {
        return false;
    }
    // SDL turns the target about its middle, so it is laid upright around the midpoint. From (0,
    // 0) to (100, 0) with a width of 10 it starts at (45, -50), 10 x 100; turned by 90 degrees it
    // covers the line.
    const SDL_FRect target{(from.x + to.x - width) / 2.0f, (from.y + to.y - length) / 2.0f, width,
                           length};
    // The sprite's north end points along from -> to.
    const double angle = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
    set_tint(tint);
    return SDL_RenderCopyExF(renderer, texture_.get(), info->cells.data(), &target, angle, nullptr,
                             SDL_FLIP_NONE) == 0;
}

bool SpriteAtlas::draw_fitted(SDL_Renderer* renderer, SpriteRef sprite, SDL_FRect box,
                              SDL_Color tint) {
    const SpriteInfo* info = sheet_.info(sprite);
    if (info == nullptr || info->cells.empty() || !(box.w > 0.0f) || !(box.h > 0.0f)) {
        return false;
    }
    // The smaller ratio lets the whole sprite fit and keep its shape: 2 x 3 units in a box of 100
    // x 60 gives min(50, 20) = 20 pixels a unit, so 40 x 60.
    const float fit = std::min(box.w / info->world.x, box.h / info->world.y);
    return draw(renderer, sprite,
                {{box.x + box.w / 2.0f, box.y + box.h / 2.0f}, 0.0f, fit, tint, 0});
}

void SpriteAtlas::draw_tiled(SDL_Renderer* renderer, SpriteRef sprite, SDL_FRect area,
                             SDL_FPoint origin, float tile_pixels) {
    const SpriteInfo* info = sheet_.info(sprite);
    // Tiles below a few pixels would be thousands of draws for a blur.
    if (info == nullptr || info->cells.empty() || !(tile_pixels >= 4.0f) ||
        !std::isfinite(tile_pixels) || !std::isfinite(origin.x) || !std::isfinite(origin.y)) {
        return;
    }
    // The tint left by the last sprite would colour the ground otherwise.
    set_tint({255, 255, 255, 255});
    // Ground tiles are opaque: copying them unblended is what keeps a software renderer quick.
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
    // Snaps back to the last tile edge at or before the area, counted from the origin, so the
    // tiles stay fixed to the origin while the area moves. With an origin of 10, tiles of 64 and
    // an area from 100, the first tile starts at 74.
    const float first_x = origin.x + std::floor((area.x - origin.x) / tile_pixels) * tile_pixels;
    const float first_y = origin.y + std::floor((area.y - origin.y) / tile_pixels) * tile_pixels;
    // A pixel of overlap hides the seams rounding would open between tiles.
    for (float y = first_y; y < area.y + area.h; y += tile_pixels) {
        for (float x = first_x; x < area.x + area.w; x += tile_pixels) {
            const SDL_FRect target{x, y, tile_pixels + 1.0f, tile_pixels + 1.0f};
            SDL_RenderCopyF(renderer, texture_.get(), info->cells.data(), &target);
        }
    }
    // The other draw calls use the same texture and count on blending, so it must be switched back
    // on before returning.
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
}

// Where a named point of the sprite lies on screen when drawn with the same `how`. An unknown
// sprite or anchor gives the centre.
SDL_FPoint SpriteAtlas::anchor(SpriteRef sprite, std::string_view name,
                               const SpriteDraw& how) const {
    const SpriteInfo* info = sheet_.info(sprite);
    if (info == nullptr) {
        return how.centre;
    }
    const auto found = info->anchors.find(std::string(name));
    if (found == info->anchors.end()) {
        return how.centre;
    }
    // The offset is scaled, then turned. An anchor at (0, -1.5) with 20 pixels a unit is 30 pixels
    // above the centre; at 90 degrees it lies 30 pixels to the right.
    const float radians = how.angle * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float x = found->second.x * how.pixels_per_unit;
    const float y = found->second.y * how.pixels_per_unit;
    // Clockwise on screen, where y grows downwards.
    return {how.centre.x + x * c - y * s, how.centre.y + x * s + y * c};
}

// Each `stride` of distance walked moves on one frame, in a circle: 2.5 at a stride of 0.5 is step
// 5, which of 4 frames is frame 1. The sign of the distance is dropped. The remainder is taken as
// a float, before the cast, so that a long walk does not overflow the int.
int walk_frame(float distance, float stride, int frames) {
    if (frames <= 0 || !(stride > 0.0f) || !std::isfinite(distance)) {
        return 0;
    }
    const float step =
        std::fmod(std::floor(std::abs(distance) / stride), static_cast<float>(frames));
    return std::clamp(static_cast<int>(step), 0, frames - 1);
}

// Plays through once and then holds the last frame: at 10 frames a second, 0.35 seconds is frame 3
// of 6, and 2 seconds is frame 5. The comparison is made in double, so a very long time is never
// cast to int.
int once_frame(double seconds, float fps, int frames) {
    if (frames <= 0 || !(seconds > 0.0) || !std::isfinite(seconds) || !(fps > 0.0f) ||
        !std::isfinite(fps)) {
        return 0;
    }
    const double frame = std::floor(seconds * static_cast<double>(fps));
    return frame >= frames - 1 ? frames - 1 : static_cast<int>(frame);
}

}  // namespace sortie::client
