// The 3D picture of a scene: the camera, the sky, lit meshes (skinned ones posed on the CPU),
// outlines, particles, chain-lightning bolts, world-space text and the post-processing grade.
// Reads only the engine's scene graph and the values its components hold.
#pragma once
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <vector>
#include "engine/mesh.h"
#include "engine/scene.h"
#include "render/gl.h"
#include "render/shader.h"

namespace render {

class Font;

struct Camera {
    // Matches the view the scene content places "ring.anchor" for (it sits under the cash counter).
    glm::vec3 position{0.f, 2.f, 6.5f};
    glm::vec3 target{0.f, 2.f, 0.f};
    float fov_degrees = 60.f;  // vertical
    // The object "main.camera", when the scene has one, places the camera (looking along its -z).
    static Camera of(const engine::Scene& scene);
    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    bool init(const Font* font);
    // Draws into the viewport (x, y, w, h) of the current framebuffer.
    void draw(const engine::Scene& scene, int x, int y, int w, int h);
    // A picture of the model of load level `load` (child load - 1 of "load.stack"), drawn once
    // into a texture and kept; 0 when that load has no model.
    GLuint load_icon(const engine::Scene& scene, int load);

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        std::weak_ptr<const engine::Mesh> source;
    };
    struct Bolt {
        std::vector<glm::vec3> points;
        double until = 0;
        float width = 0.03f;
    };
    struct Icon {
        GLuint fbo = 0, tex = 0, depth = 0;
    };
    static void release(GpuMesh& g);
    static void release(Icon& ic);
    GpuMesh& gpu_mesh(const engine::MeshPtr& mesh);
    void upload(GpuMesh& g, const std::vector<glm::vec3>& pos, const std::vector<glm::vec3>& nrm,
                const std::vector<std::uint32_t>& idx, bool dynamic);
    void draw_sky(const engine::Scene& scene, const glm::mat4& inv_view_proj);
    void draw_meshes(const engine::Scene& scene, const glm::mat4& view_proj, const glm::vec3& eye);
    void draw_particles(const engine::Scene& scene, const glm::mat4& view_proj, const glm::mat4& view);
    void draw_lightning(const engine::Scene& scene, const glm::mat4& view_proj, const glm::vec3& eye);
    void draw_world_text(const engine::Scene& scene, const glm::mat4& view_proj, const glm::mat4& view);
    void draw_grade(const engine::Scene& scene);
    void draw_quads(const std::vector<float>& verts, bool additive, GLuint texture, bool text);

    Shader mesh_shader_, sky_shader_, quad_shader_, grade_shader_;
    GLuint fullscreen_vao_ = 0;
    GLuint quad_vao_ = 0, quad_vbo_ = 0;
    GLuint white_tex_ = 0;
    std::map<const engine::Mesh*, GpuMesh> meshes_;
    std::map<std::uint64_t, GpuMesh> skinned_;  // by component id
    std::vector<Bolt> bolts_;
    std::map<int, Icon> icons_;
    const engine::Scene* icons_scene_ = nullptr;
    const Font* font_ = nullptr;
    double now_ = 0;
};

}  // namespace render
