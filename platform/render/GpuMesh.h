#pragma once
// GpuMesh: a PrimitiveMesh in GPU buffers (a vertex array with position at
// attribute 0, normal at 1, uv at 2, and an index buffer), built once and
// drawn as often as needed. Needs the GL context current for Upload, Draw and
// Release; the destructor never calls GL.

#include "platform/render/PrimitiveMesh.h"

namespace platform {

class GpuMesh {
public:
    GpuMesh() = default;
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    /// Copies the mesh into new buffers (replacing any earlier ones).
    void Upload(const PrimitiveMesh& mesh);
    /// Draws every triangle with the current program.
    void Draw() const;
    /// Deletes the buffers.
    void Release();
    /// True while the mesh has buffers.
    bool Ready() const { return vao_ != 0; }

private:
    unsigned vao_ = 0;
    unsigned vbo_ = 0;
    unsigned ibo_ = 0;
    int indexCount_ = 0;
};

} // namespace platform
