// What draws an object: a mesh and its materials (one per part of the mesh; the renderer draws the
// whole mesh once per material, so a second material is an overlay such as an outline).
// MeshRenderer draws a rigid mesh; SkinnedMesh deforms its mesh by bones and blend shapes.
// Only values live here; render/ reads them.
#pragma once
#include <glm/mat4x4.hpp>
#include <string>
#include <string_view>
#include <vector>
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/object.h"

namespace engine {

class Renderer : public Component {
public:
    Renderer() = default;

    MeshPtr mesh;

    // The materials the object is drawn with. Until materials() is first called these are the
    // scene's shared ones; from then on, the renderer's own copies.
    const std::vector<MaterialPtr>& shared_materials() const { return materials_; }
    void set_shared_materials(std::vector<MaterialPtr> materials);
    // The renderer's own copies: the first call copies each shared material once, later calls
    // return the same copies. Writing to them changes this object only.
    const std::vector<MaterialPtr>& materials();
    // The renderer's own copy at `index` (made as materials() does); nullptr when out of range.
    Material* material(int index);
    bool owns_materials() const { return owns_; }

protected:
    // A copied renderer draws with what the original draws with, and makes copies of its own
    // when asked.
    Renderer(const Renderer& o) : Component(o), mesh(o.mesh), materials_(o.materials_) {}

private:
    std::vector<MaterialPtr> materials_;
    bool owns_ = false;
};

class MeshRenderer final : public Copyable<MeshRenderer, Renderer> {};

// A mesh deformed by a list of bone objects and by named blend shapes.
class SkinnedMesh final : public Copyable<SkinnedMesh, Renderer> {
public:
    // Binds the mesh's bone indices to these objects in their current pose (the rest pose).
    void bind(const std::vector<GameObject*>& bones);
    const std::vector<ObjectRef>& bones() const { return bones_; }
    // Bone world matrix at bind time, inverted and taken into the mesh object's space.
    const std::vector<glm::mat4>& bind_poses() const { return bind_poses_; }

    // Blend shapes of the mesh; weights on a 0 to 100 scale, not clamped (beyond 100 the shape
    // is extrapolated, below 0 reversed).
    int blend_shape_count() const;
    // "" when out of range.
    const std::string& blend_shape_name(int index) const;
    // -1 when the mesh has no shape of that name.
    int blend_shape_index(std::string_view name) const;
    // An index out of range is logged and ignored.
    void set_blend_shape_weight(int index, float weight);
    float blend_shape_weight(int index) const;

    // For each bone: mesh space at rest -> mesh space in the current pose. A bone that is gone
    // keeps its rest pose.
    std::vector<glm::mat4> skin_matrices() const;
    // Vertex positions with the blend shapes and the skin applied, in the object's space.
    std::vector<glm::vec3> posed_positions() const;

    void remap_after_copy(const CopyMap& map) override;

private:
    std::vector<ObjectRef> bones_;
    std::vector<glm::mat4> bind_poses_;
    std::vector<float> weights_;
};

}  // namespace engine
