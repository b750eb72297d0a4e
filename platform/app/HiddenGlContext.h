#pragma once
// HiddenGlContext: an OpenGL 3.3 core context on a hidden window, for
// programs that draw offscreen without showing anything (benchmarks). Needs a
// display (an X server such as Xvfb). The context stays current on the
// calling thread until the object goes. Main thread only.

#include <string>

namespace platform {

class HiddenGlContext {
public:
    HiddenGlContext() = default;
    ~HiddenGlContext();
    HiddenGlContext(const HiddenGlContext&) = delete;
    HiddenGlContext& operator=(const HiddenGlContext&) = delete;

    /// Opens the hidden window and makes its context current. False with `error` set on failure.
    [[nodiscard]] bool Open(const std::string& title, std::string& error);
    bool IsOpen() const { return window_ != nullptr; }
    /// Makes this context current again (after another one was used). False when not open.
    bool MakeCurrent();

private:
    void* window_ = nullptr;  // SDL_Window
    void* context_ = nullptr; // SDL_GLContext
};

} // namespace platform
