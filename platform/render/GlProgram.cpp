/*
 * Builds a GL program from two shader files and remembers its uniform locations. Build drops the
 * old program, reads both files, compiles each behind the version prelude and links them, and
 * stores the result after the link has succeeded. A failure at any stage deletes the GL objects
 * made so far and leaves a message in the error string. Uniform fills its cache on demand, and
 * Release empties it together with the program.
 */
#include "platform/render/GlProgram.h"

#include <epoxy/gl.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace platform {
namespace {

const char* Prelude(GlProgram::Dialect dialect) {
    return dialect == GlProgram::Dialect::Es300
               ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
               : "#version 330 core\n";
}

bool ReadText(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    // An empty file counts as read: inserting its empty buffer sets the failure flag on s, not on
    // in.
    return static_cast<bool>(in) || in.eof();
}

/// Compiles one stage; 0 with `error` set on failure.
GLuint Compile(GLenum stage, const std::string& body, const std::string& file, GlProgram::Dialect dialect,
               std::string& error) {
    const GLuint shader = glCreateShader(stage);
    const std::string source = std::string(Prelude(dialect)) + body;
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating zero. At least one zeroed byte is kept, so the
    // log reads as a valid empty string when the driver gives none.
    std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = "shader " + file + " does not compile: " + log.data();
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
        error.pop_back();
    glDeleteShader(shader);
    return 0;
}

} // namespace

bool GlProgram::Build(const std::filesystem::path& dir, const std::string& vertexFile,
                      const std::string& fragmentFile, std::string& error, Dialect dialect) {
    // Releasing first means a failed build leaves no program, and Ready turns false even if an
    // earlier build had worked.
    Release();
    std::string vs, fs;
    if (!ReadText(dir / vertexFile, vs)) {
        error = "cannot read shader " + (dir / vertexFile).string();
        return false;
    }
    if (!ReadText(dir / fragmentFile, fs)) {
        error = "cannot read shader " + (dir / fragmentFile).string();
        return false;
    }
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, vertexFile, dialect, error);
    if (!v) return false;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, fragmentFile, dialect, error);
    if (!f) {
        // The vertex stage has already compiled here and would leak if the fragment stage failed
        // alone.
        glDeleteShader(v);
        return false;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are merely flagged for deletion and go away with the program, so this
    // covers both link outcomes.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = "shaders " + vertexFile + " + " + fragmentFile + " do not link: " + log.data();
        glDeleteProgram(p);
        return false;
    }
    program_ = p;
    return true;
}

void GlProgram::Use() const {
    glUseProgram(program_);
}

int GlProgram::Uniform(const char* name) {
    // Returning before the cache keeps a lookup made too early from storing -1 for a program built
    // later.
    if (!program_) return -1;
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    const int location = glGetUniformLocation(program_, name);
    // A missing name is cached as -1 too, so GL is asked once per name and program.
    uniforms_.emplace(name, location);
    return location;
}

void GlProgram::Release() {
    if (program_) glDeleteProgram(program_);
    program_ = 0;
    // Locations belong to one linked program; keeping them would give the next one wrong slots.
    uniforms_.clear();
}

} // namespace platform
