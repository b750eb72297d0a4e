#pragma once
// Material: how a mesh looks. A colour with alpha, an optional texture by
// asset name, and a blend mode. A material is drawn blended (after the opaque
// ones, back to front) when its mode is Transparent or its alpha is below 1,
// so fading a mesh needs nothing but its alpha.
//
// Materials are shared by pointer (MaterialPtr): a named one from
// MaterialLibrary, or one held in a component field (a "white" material for
// dead giants). A Renderer copies one on the first write through
// Renderer::GetMaterial, so a change touches only that renderer.

#include "platform/render/Color.h"

#include <memory>
#include <string>

namespace platform {

class Material;
using MaterialPtr = std::shared_ptr<Material>;

class Material {
public:
    enum class Blend { Opaque, Transparent };

    explicit Material(std::string name = "Default-Material", Color color = Color::White())
        : name_(std::move(name)), color_(color) {}

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Color GetColor() const { return color_; }
    void SetColor(const Color& color) { color_ = color; }
    /// Texture asset name; empty for a plain colour.
    const std::string& Texture() const { return texture_; }
    void SetTexture(std::string texture) { texture_ = std::move(texture); }
    Blend Mode() const { return blend_; }
    void SetMode(Blend blend) { blend_ = blend; }
    /// Drawn blended: Transparent mode, or alpha below 1.
    bool IsTransparent() const { return blend_ == Blend::Transparent || color_.a < 1.0f; }

    /// A new shared material.
    static MaterialPtr Make(std::string name, Color color = Color::White()) {
        return std::make_shared<Material>(std::move(name), color);
    }

private:
    std::string name_;
    Color color_;
    std::string texture_;
    Blend blend_ = Blend::Opaque;
};

} // namespace platform
