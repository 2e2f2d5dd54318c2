/*
 * Keeps the ground as a picture wider and taller than the screen by kMargin on every side, and
 * slides it as the camera moves. paint() calls `draw` again only when the picture is out of date
 * or no longer covers the screen; otherwise it just copies the texture.
 */
#include "client/ground_cache.hpp"

#include <cmath>

namespace sortie::client {

SDL_FRect GroundCache::placed(const WorldCamera& camera) const {
    // A world point sits at drawn_for_.at(p) in the picture and at camera.at(p) on the screen; the
    // picture's corner lands where the difference puts it.
    const float dx = camera.centre.x - drawn_for_.centre.x +
                     (drawn_for_.focus.x - camera.focus.x) * camera.pixels_per_unit;
    // The sign differs from dx because world z grows upward while screen y grows downward.
    const float dy = camera.centre.y - drawn_for_.centre.y -
                     (drawn_for_.focus.z - camera.focus.z) * camera.pixels_per_unit;
    return {dx, dy, static_cast<float>(width_), static_cast<float>(height_)};
}

bool GroundCache::paint(SDL_Renderer* renderer, const WorldCamera& camera, SDL_FRect screen,
                        std::uint64_t ground, const Draw& draw) {
    if (failed_) {
        return false;
    }
    const int width = static_cast<int>(std::ceil(screen.w + 2.0f * kMargin));
    const int height = static_cast<int>(std::ceil(screen.h + 2.0f * kMargin));
    // A change of ground, size, zoom or screen position makes the stored picture useless, wherever
    // the camera stands.
    bool fresh = !texture_ || ground != ground_ || width != width_ || height != height_ ||
                 camera.pixels_per_unit != drawn_for_.pixels_per_unit || screen.x != screen_.x ||
                 screen.y != screen_.y;
    if (!fresh) {
        const SDL_FRect at = placed(camera);
        fresh = at.x > screen.x || at.y > screen.y || at.x + at.w < screen.x + screen.w ||
                at.y + at.h < screen.y + screen.h;
    }
    if (fresh) {
        if (!texture_ || width != width_ || height != height_) {
            texture_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, width, height));
            if (!texture_) {
                // Remembered for good, so later calls return false at once instead of trying again
                // every frame.
                failed_ = true;
                return false;
            }
            // The picture replaces what lies under it, with no blending to pay for.
            SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
            width_ = width;
            height_ = height;
        }
        // Kept so that the caller's render target can be put back after `draw`; otherwise the copy
        // below would go into the texture itself.
        SDL_Texture* before = SDL_GetRenderTarget(renderer);
        if (SDL_SetRenderTarget(renderer, texture_.get()) != 0) {
            failed_ = true;
            return false;
        }
        // The picture's own camera: the screen's centre moved in by the margin.
        drawn_for_ = camera;
        drawn_for_.centre = {camera.centre.x - screen.x + kMargin,
                             camera.centre.y - screen.y + kMargin};
        draw(drawn_for_, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
        SDL_SetRenderTarget(renderer, before);
        screen_ = screen;
        ground_ = ground;
        ++redraws_;
    }
    const SDL_FRect at = placed(camera);
    return SDL_RenderCopyF(renderer, texture_.get(), nullptr, &at) == 0;
}

}  // namespace sortie::client
