/*
 * Translates one SDL event at a time into an InputEvent, or into nothing when the event is not
 * handled. Mouse and touch both pass through ToPixels, so SetWindowSize must have supplied the
 * current sizes before positions are right. The only state carried between events is finger_,
 * which ties the pointer to one finger from its touch to its release.
 */
#include "platform/input/SdlInput.h"

#include <SDL.h>

namespace platform {
namespace {

std::optional<Key> KeyOf(SDL_Keycode k) {
    // SDL's letter keycodes are consecutive, as are those in Key, so an offset is enough: SDLK_c
    // is 2 past SDLK_a and gives Key::C. Digits work the same way.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
    switch (k) {
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_RETURN:
        return Key::Return;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_F1:
        return Key::F1;
    case SDLK_BACKQUOTE:
        return Key::BackQuote;
    default:
        return std::nullopt;
    }
}

} // namespace

Vec2 SdlInput::ToPixels(float x, float y) const {
    // A window size of zero falls back to a scale of 1 to avoid dividing by zero.
    const float sx = windowPoints_.x > 0 ? drawablePixels_.x / windowPoints_.x : 1.0f;
    const float sy = windowPoints_.y > 0 ? drawablePixels_.y / windowPoints_.y : 1.0f;
    // The flip happens after scaling: with 600 points drawn as 1200 pixels, y = 100 becomes 1200 -
    // 200 = 1000.
    return {x * sx, drawablePixels_.y - y * sy};
}

std::optional<InputEvent> SdlInput::Translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
        return InputEvent::Down(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
        return InputEvent::Up(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        return InputEvent::Move(ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
    case SDL_FINGERDOWN:
        // While one finger is the pointer, further touches are dropped.
        if (finger_ >= 0) return std::nullopt;
        finger_ = static_cast<long long>(e.tfinger.fingerId);
        // Touch positions are normalised 0..1 over the window.
        return InputEvent::Down(ToPixels(e.tfinger.x * windowPoints_.x, e.tfinger.y * windowPoints_.y));
    case SDL_FINGERMOTION:
        if (static_cast<long long>(e.tfinger.fingerId) != finger_) return std::nullopt;
        return InputEvent::Move(ToPixels(e.tfinger.x * windowPoints_.x, e.tfinger.y * windowPoints_.y));
    case SDL_FINGERUP:
        if (static_cast<long long>(e.tfinger.fingerId) != finger_) return std::nullopt;
        // Frees the pointer for the next touch. A finger already resting on the screen does not
        // take over, since only a finger-down event sets finger_.
        finger_ = -1;
        return InputEvent::Up(ToPixels(e.tfinger.x * windowPoints_.x, e.tfinger.y * windowPoints_.y));
    case SDL_KEYDOWN:
        if (e.key.repeat) return std::nullopt;
        if (auto k = KeyOf(e.key.keysym.sym)) return InputEvent::Pressed(*k);
        return std::nullopt;
    case SDL_KEYUP:
        if (auto k = KeyOf(e.key.keysym.sym)) return InputEvent::Released(*k);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace platform
