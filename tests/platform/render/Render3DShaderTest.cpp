// The scene shaders are written once for the desktop and the phone: each pair
// compiles and links on a desktop GL 3.3 core context and on an OpenGL ES 3.0
// one (Mesa offers both), each with its own version line.

#include "tests/platform/render/Render3DTestContext.h"

#include "platform/render/GlProgram.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::GlProgram;

const std::vector<std::pair<const char*, const char*>> kPrograms = {{"mesh.vert", "mesh.frag"},
                                                                    {"mesh.vert", "blob.frag"},
                                                                    {"mesh.vert", "image.frag"},
                                                                    {"sky.vert", "sky.frag"}};

void BuildAll(GlProgram::Dialect dialect) {
    for (const auto& [vs, fs] : kPrograms) {
        GlProgram p;
        std::string error;
        EXPECT_TRUE(p.Build(std::filesystem::path(GIANTS_SOURCE_ASSETS) / "shaders", vs, fs, error, dialect))
            << vs << " + " << fs << ": " << error;
        p.Release();
    }
}

TEST(Render3DShaderTest, EveryProgramBuildsForDesktopAndEs) {
    std::string reason;
    if (!testing_support::EnsureGlContext(reason)) GTEST_SKIP() << "no GL context: " << reason;
    {
        SCOPED_TRACE("desktop GL 3.3 core");
        BuildAll(GlProgram::Dialect::Desktop330);
    }
    bool ran = false;
    const bool es = testing_support::WithEsContext(
        [&] {
            const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            SCOPED_TRACE(version);
            EXPECT_NE(version.find("OpenGL ES 3"), std::string::npos) << version;
            ran = true;
            BuildAll(GlProgram::Dialect::Es300);
        },
        reason);
    if (!es) GTEST_SKIP() << "no ES context: " << reason;
    EXPECT_TRUE(ran);
    // The process's desktop context is current again.
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.find("OpenGL ES"), std::string::npos) << version;
}

} // namespace
