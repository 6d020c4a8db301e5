// Materials: a shader kind, a main colour, a sky's pattern, and named float and colour properties
// that the shader reads ("_OutlineWidth", "_WireColor", "_Tint", "_Rotation", ...).
// The engine only holds the values; the renderer draws with them. Materials are shared by
// pointer: a scene-wide material written once changes every object drawn with it, which is why
// a renderer can hand out its own copies (see Renderer::materials()).
#pragma once
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

using Color = glm::vec4;  // red, green, blue, alpha, each 0 to 1 (the same alias as ui.h's)

enum class ShaderKind {
    lit,       // shaded by the scene's light, ambient and fog
    unlit,     // its colour as is (backdrops, effects)
    outline,   // an outline shell: "_OutlineWidth" (object units), "_WireColor"
    sky,       // the scene's sky: "_HorizonColor", "_Tint" (colours), "_Rotation" (degrees about y)
    particle,  // additive, for particle systems
};

// What a ShaderKind::sky material draws over its gradient from the horizon to the zenith.
enum class SkyPattern {
    clouds,  // soft white clouds, thinning towards the horizon
    stars,   // sparse points of light
    gold,    // warm golden streaks
};

class Material {
public:
    Material() = default;
    explicit Material(std::string name, ShaderKind shader = ShaderKind::lit) : name(std::move(name)), shader(shader) {}
    static std::shared_ptr<Material> make(std::string name, ShaderKind shader = ShaderKind::lit) {
        return std::make_shared<Material>(std::move(name), shader);
    }

    std::string name;
    ShaderKind shader = ShaderKind::lit;
    Color color{1.f, 1.f, 1.f, 1.f};              // main colour
    SkyPattern sky_pattern = SkyPattern::clouds;  // for ShaderKind::sky

    void set_float(std::string_view property, float value);
    // `fallback` when the material has no such property.
    float get_float(std::string_view property, float fallback = 0.f) const;
    bool has_float(std::string_view property) const;
    void set_color(std::string_view property, Color value);
    Color get_color(std::string_view property, Color fallback = Color(0.f)) const;
    bool has_color(std::string_view property) const;

    // Sorted by name, for the renderer and for dumps.
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }

private:
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
