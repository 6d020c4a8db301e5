/*
 * Gives each renderer its own materials on first access and deforms skinned meshes on the CPU,
 * blend shapes first and bones after. Binding records where the mesh stands relative to each bone,
 * and later skinning measures movement from that moment, so bind while the bones are in the mesh's
 * rest pose.
 */
#include "engine/renderer.h"
#include <glm/matrix.hpp>
#include "engine/log.h"

namespace engine {

void Renderer::set_shared_materials(std::vector<MaterialPtr> materials) {
    materials_ = std::move(materials);
    owns_ = false;
}

const std::vector<MaterialPtr>& Renderer::materials() {
    // The first access after sharing copies the whole list, so edits made through it do not reach
    // other users of the shared materials. Null slots stay null.
    if (!owns_) {
        for (auto& m : materials_)
            if (m) m = std::make_shared<Material>(*m);
        owns_ = true;
    }
    return materials_;
}

Material* Renderer::material(int index) {
    const auto& list = materials();
    if (index < 0 || index >= int(list.size())) return nullptr;
    return list[std::size_t(index)].get();
}

void SkinnedMesh::bind(const std::vector<GameObject*>& bones) {
    bones_.assign(bones.begin(), bones.end());
    bind_poses_.clear();
    const glm::mat4 mesh_world = game_object().world_matrix();
    // Maps mesh space to the bone's space at bind time. A null bone still gets an entry, since
    // skin_matrices pairs the two lists by index.
    for (auto* b : bones) bind_poses_.push_back(b ? glm::inverse(b->world_matrix()) * mesh_world : glm::mat4(1.f));
}

int SkinnedMesh::blend_shape_count() const { return mesh ? int(mesh->blend_shapes.size()) : 0; }

const std::string& SkinnedMesh::blend_shape_name(int index) const {
    static const std::string none;
    if (index < 0 || index >= blend_shape_count()) return none;
    return mesh->blend_shapes[std::size_t(index)].name;
}

int SkinnedMesh::blend_shape_index(std::string_view name) const { return mesh ? mesh->blend_shape_index(name) : -1; }

void SkinnedMesh::set_blend_shape_weight(int index, float weight) {
    if (index < 0 || index >= blend_shape_count()) {
        log_error("ENGINE: blend shape index {} out of range on \"{}\"", index, game_object().name());
        return;
    }
    // Storage grows on the first write; until then blend_shape_weight reads 0.
    if (weights_.size() < std::size_t(blend_shape_count())) weights_.resize(std::size_t(blend_shape_count()), 0.f);
    weights_[std::size_t(index)] = weight;
}

float SkinnedMesh::blend_shape_weight(int index) const {
    if (index < 0 || std::size_t(index) >= weights_.size()) return 0.f;
    return weights_[std::size_t(index)];
}

std::vector<glm::mat4> SkinnedMesh::skin_matrices() const {
    std::vector<glm::mat4> out(bones_.size(), glm::mat4(1.f));
    const glm::mat4 to_mesh = glm::inverse(game_object().world_matrix());
    // With nothing moved since binding the product is the identity, and moving mesh and bones
    // together cancels out too. A bone that is gone keeps the identity.
    for (std::size_t i = 0; i < bones_.size(); ++i)
        if (auto* b = bones_[i].get()) out[i] = to_mesh * b->world_matrix() * bind_poses_[i];
    return out;
}

std::vector<glm::vec3> SkinnedMesh::posed_positions() const {
    if (!mesh) return {};
    std::vector<glm::vec3> pos = mesh->positions;
    for (std::size_t s = 0; s < mesh->blend_shapes.size() && s < weights_.size(); ++s) {
        // Weights are percentages and are not clamped: 50 adds half of each delta, 150 one and a
        // half.
        float w = weights_[s] / 100.f;
        if (w == 0.f) continue;
        const auto& d = mesh->blend_shapes[s].position_deltas;
        for (std::size_t v = 0; v < pos.size() && v < d.size(); ++v) pos[v] += d[v] * w;
    }
    if (!mesh->skinned() || bones_.empty()) return pos;
    const auto skin = skin_matrices();
    for (std::size_t v = 0; v < pos.size(); ++v) {
        glm::vec4 p(pos[v], 1.f), acc(0.f);
        for (int k = 0; k < 4; ++k) {
            int bone = mesh->bone_indices[v][k];
            float w = mesh->bone_weights[v][k];
            if (w == 0.f || bone < 0 || std::size_t(bone) >= skin.size()) continue;
            // The sum is not normalised, so a vertex's weights should total 1; a total of 0.5
            // would pull it halfway to the mesh origin.
            acc += (skin[std::size_t(bone)] * p) * w;
        }
        pos[v] = glm::vec3(acc);
    }
    return pos;
}

void SkinnedMesh::remap_after_copy(const CopyMap& map) {
    // Bind poses are relative and stay valid for the copied bones, so only the references change.
    for (auto& b : bones_) {
        auto it = map.find(b.get());
        if (it != map.end()) b = it->second;
    }
}

}  // namespace engine
