/*
 * Turns what the game did since the last frame into short-lived effects and paints them in two
 * passes, one in the world and one on the screen. observe() compares shot counts and reward
 * markers with those already seen, then stores shots, sparks and coins stamped with the scaled
 * clock. The paint passes are const: they work out each stored effect's look from its age at the
 * last observe(), so that call has to come first in a frame. The finish pointer, slow-motion bars
 * and pain rim are not stored but read from the engine while painting.
 */
#include "client/feedback.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "client/draw.hpp"
#include "client/world_view.hpp"
#include "combat/body_part.hpp"
#include "combat/enemy_damage.hpp"
#include "mission/game_controller.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/screen_pain.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::client {
namespace {

/// Game seconds each effect lasts; game time, so slow motion stretches them too.
constexpr double kFlashSeconds = 0.06;
// A shot is dropped at this age. The muzzle flash is painted from the same entry, so kFlashSeconds
// has to stay below this or the flash would be cut short.
constexpr double kTracerSeconds = 0.12;
constexpr double kSparkSeconds = 0.25;
// A spark on a head stays in the list this long for its ring and caption, though its burst still
// ends after kSparkSeconds.
constexpr double kHeadMarkSeconds = 0.9;
constexpr double kCoinsSeconds = 1.3;
/// Real seconds the hint of a blow's direction stays.
constexpr double kBlowHintSeconds = 1.0;
/// Below this share of full health the screen warns.
constexpr float kLowHealth = 0.3f;
/// How far the coins rise (canvas units) over their life.
constexpr float kCoinsRise = 70.0f;
/// Space kept between the finish pointer and the screen's edge (canvas units).
constexpr float kPointerMargin = 46.0f;

// These colours are opaque, so the factor given to with_alpha is the final opacity.
constexpr SDL_Color kSpark{255, 236, 170, 255};
constexpr SDL_Color kHeadMark{255, 72, 48, 255};
constexpr SDL_Color kCoinGold{255, 214, 64, 255};
constexpr SDL_Color kPain{200, 20, 20, 255};
constexpr SDL_Color kFinish{255, 214, 40, 255};
constexpr SDL_Color kLabel{255, 255, 255, 255};
constexpr SDL_Color kSlowTint{70, 120, 255, 255};

/// Each gun in the player's list has its own muzzle colour and flash, brighter for a heavier gun.
constexpr std::array<SDL_Color, 5> kMuzzleColours{{{255, 230, 140, 255},
                                                   {255, 196, 90, 255},
                                                   {255, 250, 210, 255},
                                                   {255, 160, 70, 255},
                                                   {190, 230, 255, 255}}};

// Generation fills the high 32 bits and index the low ones: generation 2, index 5 gives
// 0x200000005. The cast comes before the shift so that the high bits are not lost. An object with
// the same index but another generation counts as a new one.
std::uint64_t key_of(engine::ObjectId id) {
    return (static_cast<std::uint64_t>(id.generation) << 32U) | id.index;
}

// Scales the colour's own alpha instead of replacing it: 0.5 on an alpha of 200 gives 100. The
// clamp keeps the result within what a Uint8 holds.
SDL_Color with_alpha(SDL_Color colour, float alpha) {
    colour.a = static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * colour.a));
    return colour;
}

// Runs from 0 at birth to 1 at the end of life: 0.03 seconds into a life of 0.12 gives 0.25.
// `life` must not be 0. The clamp lets callers use the share in fades without checking the range.
float age_share(double now, double born, double life) {
    return static_cast<float>(std::clamp((now - born) / life, 0.0, 1.0));
}

/// The point where a ray from the canvas's centre toward `target` leaves the canvas, `margin` in.
engine::Vec2 edge_toward(engine::Vec2 target, float margin) {
    const engine::Vec2 centre{engine::kReferenceCanvasSize.x / 2.0f,
                              engine::kReferenceCanvasSize.y / 2.0f};
    const float dx = target.x - centre.x;
    const float dy = target.y - centre.y;
    const float half_w = centre.x - margin;
    const float half_h = centre.y - margin;
    // The smaller factor belongs to the side the ray meets first. With half sizes 600 by 300 and a
    // target 1200 right and 300 down, the factors are 0.5 and 1, so the point lands 600 right and
    // 150 down. A zero component gets a huge factor so the other axis decides; a target on the
    // centre itself gives the centre.
    const float scale = std::min(dx != 0.0f ? half_w / std::abs(dx) : 1e9f,
                                 dy != 0.0f ? half_h / std::abs(dy) : 1e9f);
    return {centre.x + dx * scale, centre.y + dy * scale};
}

// The two rear corners lie `size` away from the tip, 0.45 radians either side of straight back. An
// angle of 0 points right and a quarter turn points down, since screen y grows downward.
void arrow(SDL_Renderer* renderer, SDL_FPoint tip, float angle, float size, SDL_Color colour) {
    const float back = angle + std::numbers::pi_v<float>;
    const auto corner = [&](float spread) {
        return SDL_FPoint{tip.x + std::cos(back + spread) * size,
                          tip.y + std::sin(back + spread) * size};
    };
    fill_triangle(renderer, tip, corner(0.45f), corner(-0.45f), colour);
}

}  // namespace

void Feedback::observe(const engine::Engine& engine) {
    now_ = engine.clock().scaled_now;
    real_now_ = engine.clock().real_now;
    // Old effects go before new ones are added. forget_old() spots a clock that went back by the
    // newest shot's birth, and a shot added first would hide that.
    forget_old(now_);
    const kits::ShooterPlayer* hero = WorldView::player(engine);
    // Without a player the counts and markers are forgotten, so the next player's guns start from
    // zero. Effects already running are left to age out.
    if (hero == nullptr) {
        shots_seen_.clear();
        markers_seen_.clear();
        return;
    }
    if (const auto* weapons = hero->object().get_component<kits::WeaponList>()) {
        for (std::int32_t index = 0; std::cmp_less(index, weapons->weapons.size()); ++index) {
            const kits::WeaponBehavior* gun = weapons->weapon_at(index);
            if (gun == nullptr) {
                continue;
            }
            // A gun met for the first time starts at 0, so one that has already fired shows its
            // last shot at once.
            std::int32_t& seen = shots_seen_[key_of(gun->object().id())];
            // However many shots were fired since the last frame, one tracer is added, for the
            // last: going from 3 to 5 adds a single entry.
            if (gun->shots_fired() > seen) {
                const kits::ShotRecord& shot = gun->last_shot();
                // The gun's place in the list picks the colour, and the remainder wraps a sixth
                // gun round to the first colour.
                const SDL_Color colour =
                    kMuzzleColours[static_cast<std::size_t>(index) % kMuzzleColours.size()];
                // Damage 20 gives size 1.0. The cap at 60 stops the size at 1.8, so a very strong
                // gun does not fill the screen with its flash.
                shots_.push_back({shot.from, shot.to, now_, colour,
                                  0.6f + std::min(gun->damage, 60.0f) / 50.0f});
                // The spark sits at the struck object's own position, not at the end of the
                // tracer. An object without a body part component still sparks, but never as a
                // head.
                if (const engine::SceneObject* struck = shot.struck.get()) {
                    const auto* part = struck->get_component<kits::ShooterBodyPart>();
                    sparks_.push_back({struck->transform().position(), struck->id(), now_,
                                       part != nullptr && part->is_head()});
                }
            }
            // Set even when the count did not rise, so a count that dropped is followed down and
            // the next shot is noticed.
            seen = gun->shots_fired();
        }
    }
    // The kill's and the headshot's reward markers, the moment the game shows them.
    const auto note_marker = [&](const engine::SceneObject* marker, int amount) {
        if (marker == nullptr || !marker->active_in_hierarchy()) {
            return;
        }
        // The insert succeeds only the first time, so a marker that stays active for many frames
        // pays out one set of coins. An inactive marker returned above without being recorded and
        // can still count later.
        if (markers_seen_.insert(key_of(marker->id())).second) {
            coins_.push_back({marker->transform().position(), now_, amount});
        }
    };
    // Kills and headshots are looked up separately, so a headshot that kills can raise two sets of
    // coins when both markers are shown.
    for (const combat::EnemyDamage* enemy : engine.find_objects_of_type<combat::EnemyDamage>()) {
        note_marker(enemy->fifty.get(), combat::EnemyDamage::kKillReward);
    }
    for (const combat::BodyPart* part : engine.find_objects_of_type<combat::BodyPart>()) {
        note_marker(part->hundred.get(), combat::BodyPart::kHeadshotReward);
    }
}

// Each kind of effect has faded to nothing by the age at which it is dropped, so none vanishes
// with a visible jump.
void Feedback::forget_old(double now) {
    std::erase_if(shots_, [now](const Shot& s) { return now - s.born > kTracerSeconds; });
    std::erase_if(sparks_, [now](const Spark& s) {
        return now - s.born > (s.head ? kHeadMarkSeconds : kSparkSeconds);
    });
    std::erase_if(coins_, [now](const Coins& c) { return now - c.born > kCoinsSeconds; });
    // A time that went back is a new scene's clock: nothing of the old one carries on.
    if (!shots_.empty() && shots_.back().born > now) {
        // A birth later than `now` makes the age negative, so the erasures above would keep such
        // effects until the new clock caught up.
        shots_.clear();
        sparks_.clear();
        coins_.clear();
    }
}

// Counts stored entries, not things drawn: one bullet that hits a body part adds two, a shot and a
// spark.
std::size_t Feedback::live_effects() const {
    return shots_.size() + sparks_.size() + coins_.size();
}

// The age is tested again because a head's spark stays in the list for 0.9 seconds, while the
// struck part flashes only for the first 0.25.
bool Feedback::flashing(engine::ObjectId struck) const {
    return std::any_of(sparks_.begin(), sparks_.end(), [&](const Spark& spark) {
        return spark.struck == struck && now_ - spark.born <= kSparkSeconds;
    });
}

void Feedback::paint_world(const engine::Engine& engine, SDL_Renderer* renderer,
                           const CanvasMapping& mapping, engine::Vec2 shake) const {
    const kits::ShooterPlayer* hero = WorldView::player(engine);
    if (hero == nullptr) {
        return;
    }
    const engine::Vec3 focus = hero->transform().position();
    // Turns lengths in world units into screen pixels, so the sizes below keep their proportion to
    // the world at any window size.
    const float pixels = WorldView::kZoom * mapping.scale;
    // The shake is added in canvas units before the mapping, so effects move together with the
    // shaken world beneath them.
    const auto at = [&](engine::Vec3 world) {
        const engine::Vec2 point = WorldView::to_canvas(world, focus);
        return mapping.to_screen(engine::Vec2{point.x + shake.x, point.y + shake.y});
    };

    // Looked up once for all shots and sparks. Without an atlas the empty references are never
    // used, as each use tests sprites_ first.
    const SpriteRef tracer = sprites_ != nullptr ? sprites_->find("tracer") : SpriteRef{};
    const SpriteRef muzzle = sprites_ != nullptr ? sprites_->find("muzzle_flash") : SpriteRef{};
    const SpriteRef spark_sprite = sprites_ != nullptr ? sprites_->find("spark") : SpriteRef{};
    const SpriteRef hit_flash = sprites_ != nullptr ? sprites_->find("hit_flash") : SpriteRef{};
    for (const Shot& shot : shots_) {
        const float tracer_left = 1.0f - age_share(now_, shot.born, kTracerSeconds);
        const SDL_FPoint from = at(shot.from);
        const SDL_FPoint to = at(shot.to);
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        // At least 1, so a shot that starts and ends on the same pixel does not divide by zero.
        const float length = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
        // The flash sits 1.1 world units ahead of the shot's start, along its path.
        const SDL_FPoint muzzle_at{from.x + dx / length * 1.1f * pixels,
                                   from.y + dy / length * 1.1f * pixels};
        // Each gun's own colour tints the art's tracer and flash; a heavier gun flashes larger.
        if (sprites_ != nullptr && sprites_->info(tracer) != nullptr &&
            sprites_->info(muzzle) != nullptr) {
            // The tail creeps toward the head as the tracer ages: halfway through its life it has
            // covered 17.5 percent of the path, at the end 35.
            const SDL_FPoint tail{from.x + (to.x - from.x) * 0.35f * (1.0f - tracer_left),
                                  from.y + (to.y - from.y) * 0.35f * (1.0f - tracer_left)};
            sprites_->draw_between(renderer, tracer, tail, to,
                                   std::max(3.0f, 0.2f * pixels * shot.size),
                                   with_alpha(shot.colour, tracer_left));
            if (now_ - shot.born <= kFlashSeconds) {
                // Degrees clockwise from straight up: a shot to the right has dx above 0 and dy 0
                // and gives 90, one straight down gives 180.
                const float heading = std::atan2(dx, -dy) * 180.0f / std::numbers::pi_v<float>;
                // The last value is the animation frame, chosen by age: 0.03 seconds into the 0.06
                // gives frame 1.
                sprites_->draw(renderer, muzzle,
                               {muzzle_at, heading, pixels * shot.size, shot.colour,
                                static_cast<int>((now_ - shot.born) / kFlashSeconds * 3.0)});
            }
            // The sprites have drawn this shot, so the plain shapes below must not be painted over
            // them.
            continue;
        }
        // The tracer leaves the muzzle, bright at the head, and fades out behind.
        draw_thick_line(renderer, from, to, std::max(2.0f, 0.12f * pixels * shot.size),
                        with_alpha(shot.colour, 0.15f * tracer_left),
                        with_alpha(shot.colour, 0.95f * tracer_left));
        if (now_ - shot.born <= kFlashSeconds) {
            const float dx = to.x - from.x;
            const float dy = to.y - from.y;
            const float length = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
            const SDL_FPoint muzzle{from.x + dx / length * 1.1f * pixels,
                                    from.y + dy / length * 1.1f * pixels};
            // The wide half-clear disc in the gun's colour goes first, so the small near-white
            // core lies on top as the hot centre.
            fill_circle(renderer, muzzle, 0.55f * pixels * shot.size,
                        with_alpha(shot.colour, 0.5f));
            fill_circle(renderer, muzzle, 0.3f * pixels * shot.size,
                        with_alpha({255, 255, 240, 255}, 0.95f));
        }
    }
    for (const Spark& spark : sparks_) {
        const float share = age_share(now_, spark.born, kSparkSeconds);
        const SDL_FPoint where = at(spark.at);
        // The share reaches 1 when the burst is over. A head's spark then skips both branches and
        // goes on with its mark alone.
        if (share < 1.0f && sprites_ != nullptr && sprites_->info(spark_sprite) != nullptr &&
            sprites_->info(hit_flash) != nullptr) {
            // The flash on the part struck, then the spark flying off it.
            const SDL_Color colour = spark.head ? kHeadMark : kSpark;
            if (now_ - spark.born <= kFlashSeconds * 1.5) {
                sprites_->draw(renderer, hit_flash,
                               {where, 0.0f, pixels * (spark.head ? 1.1f : 0.8f),
                                with_alpha({255, 255, 255, 255}, 1.0f - share)});
            }
            // The birth time sets the rotation, so a spark keeps its angle from frame to frame
            // while sparks born 0.1 seconds apart differ by 90 degrees. It grows from one to two
            // world units as it fades.
            sprites_->draw(renderer, spark_sprite,
                           {where, static_cast<float>(spark.born * 900.0), pixels * (1.0f + share),
                            with_alpha(colour, 1.0f - share), static_cast<int>(share * 3.0f)});
        } else if (share < 1.0f) {
            const float reach = (0.3f + 0.7f * share) * pixels;
            const SDL_Color colour = with_alpha(spark.head ? kHeadMark : kSpark, 1.0f - share);
            // Six rays, 60 degrees apart, turned by the birth time for variety. Each fades to
            // clear at its outer end and reaches from 0.3 to 1 world unit as the spark ages.
            for (int ray = 0; ray < 6; ++ray) {
                const float angle = static_cast<float>(ray) * std::numbers::pi_v<float> / 3.0f +
                                    static_cast<float>(spark.born * 7.0);
                draw_thick_line(
                    renderer, where,
                    {where.x + std::cos(angle) * reach, where.y + std::sin(angle) * reach},
                    std::max(1.5f, 0.08f * pixels), colour, with_alpha(colour, 0.0f));
            }
            fill_circle(renderer, where, 0.25f * pixels * (1.0f - share), colour);
        }
        if (spark.head) {
            // The headshot mark: a ring closing on the head, and a cross through it.
            const float mark = age_share(now_, spark.born, kHeadMarkSeconds);
            const SDL_Color colour = with_alpha(kHeadMark, 1.0f - mark);
            // The ring shrinks from 1.4 to 0.8 world units, and the cross follows it because its
            // arms are 1.3 times the radius.
            const float radius = (1.4f - 0.6f * mark) * pixels;
            draw_ring(renderer, where, radius, std::max(2.0f, 0.12f * pixels), colour);
            draw_thick_line(renderer, {where.x - radius * 1.3f, where.y},
                            {where.x + radius * 1.3f, where.y}, std::max(2.0f, 0.08f * pixels),
                            colour, colour);
            draw_thick_line(renderer, {where.x, where.y - radius * 1.3f},
                            {where.x, where.y + radius * 1.3f}, std::max(2.0f, 0.08f * pixels),
                            colour, colour);
        }
    }
}

void Feedback::paint_screen(const engine::Engine& engine, SDL_Renderer* renderer, TextCache& texts,
                            const CanvasMapping& mapping) const {
    const kits::ShooterPlayer* hero = WorldView::player(engine);
    if (hero == nullptr) {
        return;
    }
    const float scale = mapping.scale;
    const engine::Vec3 focus = hero->transform().position();
    // The whole canvas in screen pixels. Bars and rims are measured from its edges, so they stay
    // on the canvas wherever the mapping puts it.
    const SDL_FRect screen = mapping.to_screen(
        engine::Rect{0, 0, engine::kReferenceCanvasSize.x, engine::kReferenceCanvasSize.y});
    // Takes size and area in canvas units; the font size is scaled here to match the mapped area.
    const auto text_at = [&](const std::string& text, int size, SDL_Color colour,
                             engine::Rect area) {
        texts.draw(renderer, text, static_cast<int>(std::lround(size * scale)), colour,
                   mapping.to_screen(area));
    };

    // Slow motion looks slow: the picture closes to a wide band between cool bars, with its name
    // (bars, not a tint over the whole screen, which would cost a software renderer dearly).
    if (hero->in_slow_motion()) {
        const float bar = 34.0f * scale;
        const SDL_Color edge = with_alpha(kSlowTint, 0.55f);
        const SDL_Color clear = with_alpha(kSlowTint, 0.0f);
        fill_rect(renderer, {screen.x, screen.y, screen.w, bar}, {6, 10, 24, 200});
        fill_rect(renderer, {screen.x, screen.y + screen.h - bar, screen.w, bar}, {6, 10, 24, 200});
        fill_gradient(renderer, {screen.x, screen.y + bar, screen.w, bar / 2.0f}, edge, clear);
        // Starts one and a half bars above the bottom edge and is half a bar tall, so it ends
        // exactly where the dark bar begins. With a bar of 34 pixels it covers 51 to 34 pixels
        // above the edge.
        fill_gradient(renderer, {screen.x, screen.y + screen.h - 1.5f * bar, screen.w, bar / 2.0f},
                      clear, edge);
        text_at("SLOW MOTION", 22, {200, 220, 255, 255}, {490, 686, 300, 34});
    }

    for (const Coins& coins : coins_) {
        const float share = age_share(now_, coins.born, kCoinsSeconds);
        engine::Vec2 point = WorldView::to_canvas(coins.at, focus);
        // The coins start 20 canvas units above the marker and end 90 above it.
        point.y -= 20.0f + kCoinsRise * share;
        // Squaring the share keeps the coins bright for longer: halfway through their life they
        // still have 75 percent of their opacity.
        const SDL_Color colour = with_alpha(kCoinGold, 1.0f - share * share);
        const SDL_FPoint coin = mapping.to_screen(engine::Vec2{point.x - 38.0f, point.y});
        const SpriteRef coin_sprite = sprites_ != nullptr ? sprites_->find("coin") : SpriteRef{};
        // The draw call itself is the test: when it returns false, the coin is painted as a disc
        // with a darker ring.
        if (sprites_ == nullptr ||
            !sprites_->draw(
                renderer, coin_sprite,
                {coin, 0.0f, 26.0f * scale, with_alpha({255, 255, 255, 255}, 1.0f - share * share),
                 static_cast<int>(share * 12.0f)})) {
            fill_circle(renderer, coin, 9.0f * scale, colour);
            draw_ring(renderer, coin, 9.0f * scale, 2.0f * scale,
                      with_alpha({150, 100, 10, 255}, 1.0f - share * share));
        }
        text_at("+" + std::to_string(coins.amount), 26, colour,
                {point.x - 26.0f, point.y - 16.0f, 80.0f, 32.0f});
    }
    for (const Spark& spark : sparks_) {
        if (!spark.head) {
            continue;
        }
        // Uses the same life as the ring and cross in paint_world(), so the caption fades in step
        // with them while it rises 20 units.
        const float share = age_share(now_, spark.born, kHeadMarkSeconds);
        const engine::Vec2 point = WorldView::to_canvas(spark.at, focus);
        text_at("HEADSHOT", 24, with_alpha(kHeadMark, 1.0f - share),
                {point.x - 80.0f, point.y - 70.0f - 20.0f * share, 160.0f, 30.0f});
    }

    // The way to the finish point: a marker over it in view, an arrow at the edge otherwise.
    if (const auto* controller = engine.find_object_of_type<mission::GameController>()) {
        if (const engine::SceneObject* finish = controller->current_finish_point()) {
            const engine::Vec3 goal = finish->transform().position();
            const engine::Vec2 point = WorldView::to_canvas(goal, focus);
            // Distance is measured over the ground, with height left out: 3 along x and 4 along z
            // reads "5 m".
            const float dx = goal.x - focus.x;
            const float dz = goal.z - focus.z;
            const std::string distance =
                std::to_string(static_cast<int>(std::lround(std::sqrt(dx * dx + dz * dz)))) + " m";
            // The margin counts as out of view, so the pointer moves to the edge before the goal
            // itself leaves the canvas.
            const bool in_view = point.x > kPointerMargin &&
                                 point.x < engine::kReferenceCanvasSize.x - kPointerMargin &&
                                 point.y > kPointerMargin &&
                                 point.y < engine::kReferenceCanvasSize.y - kPointerMargin;
            // Sways 5 canvas units either way on the real clock, so the pointer keeps its pace in
            // slow motion.
            const float bob = 5.0f * std::sin(static_cast<float>(real_now_) * 4.0f);
            if (in_view) {
                const SDL_FPoint tip =
                    mapping.to_screen(engine::Vec2{point.x, point.y - 30.0f + bob});
                // A quarter turn makes the arrow point down at the goal from 30 units above it.
                arrow(renderer, tip, std::numbers::pi_v<float> / 2.0f, 18.0f * scale, kFinish);
            } else {
                const engine::Vec2 edge = edge_toward(point, kPointerMargin);
                // The edge point lies on the line from the canvas's centre to the goal, so this is
                // also the direction from the centre.
                const float angle = std::atan2(point.y - edge.y, point.x - edge.x);
                const SDL_FPoint tip =
                    mapping.to_screen(engine::Vec2{edge.x + std::cos(angle) * (20.0f + bob),
                                                   edge.y + std::sin(angle) * (20.0f + bob)});
                // The dark disc goes first, as a backing for the arrow and the distance.
                fill_circle(renderer, mapping.to_screen(edge), 22.0f * scale, {0, 0, 0, 150});
                arrow(renderer, tip, angle, 26.0f * scale, kFinish);
                text_at(distance, 18, kLabel, {edge.x - 40.0f, edge.y - 11.0f, 80.0f, 22.0f});
            }
        }
    }

    // Pain: the kit's flash as a red rim, heavier toward where the blow came from.
    float pain = 0.0f;
    if (const auto* screen_pain = engine.find_object_of_type<kits::ScreenPain>()) {
        pain = screen_pain->intensity();
    }
    // A maximum of 0 or less counts as no health, which avoids the division.
    const float health = hero->max_hit_points > 0.0f
                             ? std::clamp(hero->hit_points / hero->max_hit_points, 0.0f, 1.0f)
                             : 0.0f;
    const bool low = !hero->dead() && health < kLowHealth;
    // Swings between 0 and 1 on the real clock, and drives both the rim and the warning text so
    // that they throb together.
    const float pulse = low ? 0.5f + 0.5f * std::sin(static_cast<float>(real_now_) * 6.0f) : 0.0f;
    // The stronger of the two wins instead of their sum. Pain 0.5 gives 0.275; low health gives
    // 0.2 to 0.45 with the pulse, so the rim never drops below 0.2 while health is low.
    const float rim = std::max(pain * 0.55f, low ? 0.2f + 0.25f * pulse : 0.0f);
    if (rim > 0.0f) {
        const float depth = 44.0f * scale;
        const SDL_Color edge = with_alpha(kPain, rim);
        const SDL_Color clear = with_alpha(kPain, 0.0f);
        fill_gradient(renderer, {screen.x, screen.y, screen.w, depth}, edge, clear);
        fill_gradient(renderer, {screen.x, screen.y + screen.h - depth, screen.w, depth}, clear,
                      edge);
        constexpr int kBands = 8;
        // fill_gradient shades only from top to bottom, so the side rims are built from eight
        // upright strips. The outermost has the full rim opacity and the innermost an eighth of
        // it.
        for (int band = 0; band < kBands; ++band) {
            const float share = 1.0f - static_cast<float>(band) / kBands;
            const float w = depth / kBands;
            const SDL_Color colour = with_alpha(kPain, rim * share);
            // The sides only between the top and bottom rims, so no pixel is blended twice.
            fill_rect(renderer, {screen.x + band * w, screen.y + depth, w, screen.h - 2.0f * depth},
                      colour);
            // The right side mirrors the left: band + 1 widths are taken off because a rectangle
            // is placed by its left edge.
            fill_rect(renderer,
                      {screen.x + screen.w - (band + 1) * w, screen.y + depth, w,
                       screen.h - 2.0f * depth},
                      colour);
        }
    }
    // The hint needs a known source and a hurt time that is not negative. The blow's age is
    // counted on the scaled clock.
    if (const auto from = hero->last_hurt_from();
        from && engine.clock().scaled_now - hero->last_hurt_time() <= kBlowHintSeconds &&
        hero->last_hurt_time() >= 0.0) {
        const float left =
            1.0f - static_cast<float>((engine.clock().scaled_now - hero->last_hurt_time()) /
                                      kBlowHintSeconds);
        const engine::Vec2 source = WorldView::to_canvas(*from, focus);
        const engine::Vec2 centre{engine::kReferenceCanvasSize.x / 2.0f,
                                  engine::kReferenceCanvasSize.y / 2.0f};
        const float angle = std::atan2(source.y - centre.y, source.x - centre.x);
        // A blow from almost the centre of the canvas has no useful direction, so no wedge is
        // drawn.
        if (std::abs(source.x - centre.x) + std::abs(source.y - centre.y) > 1.0f) {
            // A red wedge around the player, pointing at the attacker.
            const float reach = 95.0f;
            const SDL_FPoint tip =
                mapping.to_screen(engine::Vec2{centre.x + std::cos(angle) * (reach + 28.0f),
                                               centre.y + std::sin(angle) * (reach + 28.0f)});
            // The base corners sit 95 canvas units from the centre, 0.32 radians either side of
            // the blow's direction; the tip is 28 units further out.
            const auto side = [&](float spread) {
                return mapping.to_screen(engine::Vec2{centre.x + std::cos(angle + spread) * reach,
                                                      centre.y + std::sin(angle + spread) * reach});
            };
            fill_triangle(renderer, tip, side(0.32f), side(-0.32f),
                          with_alpha(kPain, 0.85f * left));
        }
    }
    if (low) {
        // The opacity swings between 0.6 and 1, so the words stay readable at the pulse's lowest
        // point.
        text_at("LOW HEALTH", 26, with_alpha({255, 90, 80, 255}, 0.6f + 0.4f * pulse),
                {490, 600, 300, 36});
    }
}

}  // namespace sortie::client
