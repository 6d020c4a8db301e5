// Triangle meshes and the procedural shapes the scenes are built from. A mesh is plain data,
// shared by pointer between the objects drawn with it; triangles wind counter-clockwise seen
// from outside (the renderer culls back faces). Units are metres, y up.
#pragma once
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Per-vertex offsets at full weight (100 on the 0 to 100 scale).
struct BlendShape {
    std::string name;
    std::vector<glm::vec3> position_deltas;  // one per vertex
    std::vector<glm::vec3> normal_deltas;    // one per vertex, or empty
};

struct Mesh {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;  // three per triangle

    // Skinning, empty when the mesh is not skinned: up to four bones per vertex, indexes into the
    // bone list of the SkinnedMesh that draws it, weights summing to 1.
    std::vector<glm::ivec4> bone_indices;
    std::vector<glm::vec4> bone_weights;

    std::vector<BlendShape> blend_shapes;

    std::size_t vertex_count() const { return positions.size(); }
    std::size_t triangle_count() const { return indices.size() / 3; }
    bool skinned() const { return !bone_indices.empty(); }
    // -1 when there is no shape of that name.
    int blend_shape_index(std::string_view shape_name) const;
    // A shape that moves every vertex `distance` along its normal (negative: inwards).
    void add_inflate_shape(std::string shape_name, float distance);
    // Axis-aligned bounds of the positions: {min, max}; both zero for an empty mesh.
    std::pair<glm::vec3, glm::vec3> bounds() const;
};

using MeshPtr = std::shared_ptr<const Mesh>;

// Adds `src` to `dst`, moved by `transform`. With `bone` >= 0 every added vertex is bound to that
// bone alone. Blend shapes of `dst` get zero deltas for the added vertices.
void append_mesh(Mesh& dst, const Mesh& src, const glm::mat4& transform = glm::mat4(1.f), int bone = -1);

// Shapes, centred on the origin unless said otherwise.
Mesh make_box(glm::vec3 size);
Mesh make_sphere(float radius, int segments = 24, int rings = 16);
// Axis along y; `height` is the full length, caps included.
Mesh make_cylinder(float radius, float height, int segments = 24);
// Axis along y; `height` is the full length, the two half-spheres included.
Mesh make_capsule(float radius, float height, int segments = 16, int rings = 8);
Mesh make_cone(float radius, float height, int segments = 24);
// Lies in the x-z plane around the y axis: `major_radius` to the middle of the tube.
Mesh make_torus(float major_radius, float minor_radius, int segments = 32, int sides = 12);
// In the x-z plane facing +y.
Mesh make_plane(float width, float depth);

}  // namespace engine
