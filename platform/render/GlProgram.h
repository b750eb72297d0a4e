#pragma once
// GlProgram: one linked GLSL program, built from a vertex and a fragment
// shader file under ASSETS/shaders. The files hold the body only; the version
// line is put in front at load time ("#version 330 core" on the desktop), so
// the same files serve an OpenGL ES 3.0 build. Needs the GL context current
// for Build, Use, Uniform and Release; the destructor never calls GL (call
// Release while the context lives).

#include <filesystem>
#include <string>
#include <unordered_map>

namespace platform {

class GlProgram {
public:
    /// Which GLSL the version line asks for: desktop GL 3.3 core, or OpenGL ES 3.0
    /// (with default precisions, which ES fragment shaders need).
    enum class Dialect { Desktop330, Es300 };
    /// The dialect of the build's own context: ES 3.0 in the browser (WebGL2), else 3.3 core.
#ifdef __EMSCRIPTEN__
    static constexpr Dialect kNative = Dialect::Es300;
#else
    static constexpr Dialect kNative = Dialect::Desktop330;
#endif

    GlProgram() = default;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    /// Reads `dir`/`vertexFile` and `dir`/`fragmentFile`, compiles and links them.
    /// False with `error` naming the file and the compiler's message.
    [[nodiscard]] bool Build(const std::filesystem::path& dir, const std::string& vertexFile,
                             const std::string& fragmentFile, std::string& error, Dialect dialect = kNative);
    /// Makes this program current.
    void Use() const;
    /// The location of a uniform (-1 when the program has none of that name; GL ignores -1).
    int Uniform(const char* name);
    /// Deletes the program.
    void Release();
    /// True while a linked program is held.
    bool Ready() const {
        return program_ != 0;
    }

private:
    unsigned program_ = 0;
    std::unordered_map<std::string, int> uniforms_;
};

} // namespace platform
