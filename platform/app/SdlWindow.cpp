/*
 * Owns the SDL window and its OpenGL context and feeds what SDL reports into the input system, the
 * screen size and a pause callback. Open starts a video driver, places the window and creates the
 * context; the other methods then work on that window, and most do nothing or return an empty
 * value without one. Pump is called repeatedly: it refreshes the sizes, then drains the event
 * queue, passing each event by the GUI, the fullscreen key, the pause tracking and finally the
 * input filter. Close undoes Open in reverse order and serves both the destructor and a failed
 * Open.
 */
#include "platform/app/SdlWindow.h"

#include "platform/render/Screen.h"

#include "platform/input/InputSystem.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace platform {

SdlWindow::~SdlWindow() {
    Close();
}

// Works from any stage Open reached, since each step checks its own handle or flag. The GUI
// backend goes first because it was set up with the window and context, and the video subsystem
// goes last because both belong to it.
void SdlWindow::Close() {
    DetachGui();
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

std::vector<WindowRect> SdlWindow::UsableAreas() {
    std::vector<WindowRect> areas;
    // SDL reports failure as a negative count, which skips the loop and gives an empty list.
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect r{};
        // The full bounds stand in when the usable ones cannot be read. A display that yields
        // neither is left out, so an index into the result need not be SDL's display index.
        if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
        if (r.w > 0 && r.h > 0) areas.push_back({r.x, r.y, r.w, r.h});
    }
    return areas;
}

WindowRect SdlWindow::Rect() const {
    WindowRect r;
    if (!window_) return r;
    SDL_GetWindowPosition(window_, &r.x, &r.y);
    SDL_GetWindowSize(window_, &r.width, &r.height);
    return r;
}

bool SdlWindow::Windowed() const {
    if (!window_ || fullscreen_) return false;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    return (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) == 0;
}

// The steps depend on each other: video driver, GL attributes, window, frame correction, context.
// Each failure sets the error text and returns false; from the window on it also calls Close to
// drop what was already made.
bool SdlWindow::Open(const std::string& title, int width, int height, std::string& error,
                     const Placement& placement) {
    // Only a driver of the display the environment names: SDL would otherwise settle
    // for its off-screen driver, and the user would get no window and no message.
    std::vector<std::string> drivers;
#ifdef __EMSCRIPTEN__
    // The page's canvas; its stylesheet sizes it to the viewport, and SDL follows the page's resizes.
    drivers.emplace_back("emscripten");
    const char* chosen = nullptr;
#else
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
#endif
    // A driver named in the environment is the only one tried; otherwise Wayland comes before X11
    // when both displays are set.
    if (chosen && *chosen) {
        drivers.emplace_back(chosen);
    } else {
        if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) drivers.emplace_back("wayland");
        if (const char* x = std::getenv("DISPLAY"); x && *x) drivers.emplace_back("x11");
    }
    std::string failures;
    for (const std::string& d : drivers) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, d.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            videoStarted_ = true;
            break;
        }
        // Each driver's message is kept, so when two fail the user sees both, as "wayland: ...;
        // x11: ...".
        failures += (failures.empty() ? "" : "; ") + d + ": " + SDL_GetError();
    }
    if (!videoStarted_) {
        error = "SDL video: " + (drivers.empty() ? std::string("no display is set") : failures);
        return false;
    }
#ifdef __EMSCRIPTEN__
    // WebGL2: OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    // SDL reads the GL attributes when it creates the window and the context, so they all have to
    // be set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // On the desktop: where it was last time (inside a display still), or the
    // shape as large as the first display holds. The frame is known only once
    // the window is up; the rectangle is made again with it then.
    const std::vector<WindowRect> areas = placement.onDesktop ? UsableAreas() : std::vector<WindowRect>{};
    // Must be called only with at least one area: AreaOf gives -1 for an empty list, and
    // areas.front() needs an element. Both calls below check this first.
    auto place = [&](const WindowFrame& frame) {
        if (placement.stored) {
            const int area = WindowPlacement::AreaOf(*placement.stored, areas);
            return WindowPlacement::KeepInside(*placement.stored, areas[static_cast<size_t>(area)], frame);
        }
        return WindowPlacement::FitShape(areas.front(), width, height, frame);
    };
    WindowRect rect{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), width,
                    height};
    if (!areas.empty()) rect = place({});
    // With high-DPI allowed, the window size in points and the drawable size in pixels can differ,
    // which is why UpdateSizes asks for both.
    window_ = SDL_CreateWindow(title.c_str(), rect.x, rect.y, rect.width, rect.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        // The text is fetched before Close, whose own SDL calls could replace the last error.
        error = std::string("window: ") + SDL_GetError();
        Close();
        return false;
    }
    WindowFrame frame;
    // If the borders cannot be read or are all zero, the first placement stands.
    if (!areas.empty() &&
        SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) == 0 &&
        (frame.top > 0 || frame.left > 0 || frame.bottom > 0 || frame.right > 0)) {
        // Placed again from the original request, not from the first result, so the frame is taken
        // off the room only once.
        const WindowRect framed = place(frame);
        if (framed != rect) {
            SDL_SetWindowSize(window_, framed.width, framed.height);
            SDL_SetWindowPosition(window_, framed.x, framed.y);
        }
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_SetSwapInterval(1); // vsync where available; pacing does the rest
    SDL_SetWindowMinimumSize(window_, WindowPlacement::kMinimumSize, WindowPlacement::kMinimumSize);
    driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?";
    return true;
}

Vec2 SdlWindow::DrawableSize() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Runs at the start of each Pump and again on a size change. SdlInput gets the window size in
// points together with the size in pixels that the game sees, which is the fixed size when one is
// set.
void SdlWindow::UpdateSizes(InputSystem& input) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Vec2 pixels = fixedWidth_ > 0
                            ? Vec2(static_cast<float>(fixedWidth_), static_cast<float>(fixedHeight_))
                            : DrawableSize();
    input_.SetWindowSize({static_cast<float>(w), static_cast<float>(h)}, pixels);
    // A window with no drawable area leaves the last screen size in force, so nothing is laid out
    // for a size of zero.
    if (pixels.x > 0 && pixels.y > 0) {
        input.SetScreenSize(pixels);
        Screen::SetSize(static_cast<int>(pixels.x), static_cast<int>(pixels.y)); // cameras follow the window
    }
}

// A request to close does not end the loop: the remaining events are still handled, and false is
// returned once the queue is empty.
bool SdlWindow::Pump(InputSystem& input, const std::function<void(bool)>& onPause) {
    if (!window_) return false;
    UpdateSizes(input);
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Stays empty for events that have nothing to do with focus or minimising, and then the
        // callback is not called.
        std::optional<bool> pause;
        bool guiTakesPointer = false;
        if (guiAttached_) {
            // ImGui sees the event before its capture flags are read, and also sees the events
            // that the game is then denied.
            ImGui_ImplSDL2_ProcessEvent(&e);
            const bool pointerEvent =
                e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION;
            guiTakesPointer = pointerEvent && ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse;
            // Typing into a debug tool's text field is not play.
            if (e.type == SDL_KEYDOWN && ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureKeyboard)
                continue;
        }
        // Repeats are ignored, or holding F11 would flip the mode back and forth.
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
            ToggleFullscreen();
            continue;
        }
        switch (e.type) {
        case SDL_QUIT:
            open = false;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            pause = pause_.SetMinimised(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            pause = pause_.SetMinimised(false);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                open = false;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                pause = pause_.SetFocused(false);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                pause = pause_.SetFocused(true);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                pause = pause_.SetMinimised(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            // A minimised window can come back straight to maximised, so this event ends the
            // minimised state too.
            case SDL_WINDOWEVENT_MAXIMIZED:
                pause = pause_.SetMinimised(false);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // Done at once, so that pointer events later in the same queue are translated with
                // the new size.
                UpdateSizes(input);
                break;
            default:
                break;
            }
            break;
        default:
            if (auto ev = input_.Translate(e)) {
                // Releases pass even over a GUI window; otherwise a drag begun in the game and
                // ended there would leave the pointer down.
                if (guiTakesPointer && ev->type != InputEvent::Type::PointerUp) break;
                if (!filter_ || filter_(*ev)) input.Queue(*ev);
            }
            break;
        }
        if (pause && onPause) onPause(*pause);
    }
    return open;
}

bool SdlWindow::AttachGui() {
    // A repeated call returns true without initialising the backend twice; without a window or an
    // ImGui context the result is false.
    if (!window_ || guiAttached_ || !ImGui::GetCurrentContext()) return guiAttached_;
    guiAttached_ = ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    return guiAttached_;
}

void SdlWindow::DetachGui() {
    if (!guiAttached_) return;
    // The backend's shutdown needs the ImGui context; if that has already gone, only the flag is
    // cleared.
    if (ImGui::GetCurrentContext()) ImGui_ImplSDL2_Shutdown();
    guiAttached_ = false;
}

void SdlWindow::GuiNewFrame() {
    if (guiAttached_ && ImGui::GetCurrentContext()) ImGui_ImplSDL2_NewFrame();
}

void SdlWindow::SetFixedSize(int width, int height) {
    // One bad side clears both, so 1280 x 0 becomes 0 x 0. UpdateSizes relies on this when it
    // tests the width alone.
    if (width <= 0 || height <= 0) width = height = 0;
    fixedWidth_ = width;
    fixedHeight_ = height;
}

void SdlWindow::ToggleFullscreen() {
    if (!window_) return;
    const bool want = !fullscreen_;
    // The flag changes only when SDL reports success (0), so a refused switch leaves it matching
    // the window.
    if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = want;
}

void SdlWindow::Present() {
    if (window_) SDL_GL_SwapWindow(window_);
}

} // namespace platform
