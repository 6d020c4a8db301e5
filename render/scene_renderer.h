// The 3D picture of a scene: the camera, the sky, lit meshes (skinned ones posed on the CPU),
// outlines, particles, chain-lightning bolts, world-space text and the post-processing grade; and
// pictures of a subtree's meshes drawn into textures for the UI.
// Reads only the engine's scene graph and the values its components hold.
#pragma once
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <vector>
#include "engine/mesh.h"
#include "engine/scene.h"
#include "render/drawn.h"
#include "render/gl.h"
#include "render/shader.h"

namespace render {

class Font;

// The eye a frame is drawn from. Without a camera in the scene it stands 6.5 m in front of the
// origin at 2 m high, looking along -z.
struct View {
    glm::vec3 position{0.f, 2.f, 6.5f};
    glm::vec3 target{0.f, 2.f, 0.f};
    float fov_degrees = 60.f;                    // vertical
    float near_plane = 0.1f, far_plane = 200.f;  // metres
    // The scene's first active camera, when it has one, places the eye (looking along its -z).
    static View of(const engine::Scene& scene);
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
    // Only the world-space texts, as ink (see Ink), ids from `next_ink` on; each is appended to
    // `record` with its glyph boxes projected onto the canvas.
    void draw_ink(const engine::Scene& scene, int x, int y, int w, int h, int& next_ink,
                  std::vector<DrawnItem>& record);
    // A picture of the meshes under `subject` (its whole subtree, shown or not) in a three-quarter
    // view, drawn once into a texture and kept until the object dies or its scene is no longer the
    // one drawn; 0 when there are no meshes. Leaves the GL state changed.
    GLuint picture(const engine::GameObject& subject);

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        float size = 0;  // half the diagonal of the mesh's bounds: what an outline's width is measured in
        std::weak_ptr<const engine::Mesh> source;
    };
    struct Bolt {
        std::vector<glm::vec3> points;
        double until = 0;
        float width = 0.03f;
        bool soft = false;  // reduced flashing: a gentle rise and fall in place of a strike
    };
    struct Picture {
        GLuint fbo = 0, tex = 0, depth = 0;
    };
    static void release(GpuMesh& g);
    static void release(Picture& p);
    // Releases the entries of objects or components that are gone (keyed by their ids).
    template <typename ById>
    static void release_gone(ById& by_id);
    GpuMesh& gpu_mesh(const engine::MeshPtr& mesh);
    void upload(GpuMesh& g, const std::vector<glm::vec3>& pos, const std::vector<glm::vec3>& nrm,
                const std::vector<std::uint32_t>& idx, bool dynamic);
    void draw_sky(const engine::Scene& scene, const glm::mat4& inv_view_proj);
    void draw_meshes(const engine::Scene& scene, const glm::mat4& view_proj, const glm::vec3& eye);
    void draw_particles(const engine::Scene& scene, const glm::mat4& view_proj, const glm::mat4& view,
                        const glm::vec3& eye);
    void draw_lightning(const engine::Scene& scene, const glm::mat4& view_proj, const glm::vec3& eye);
    // With `ink`, glyphs go out as ink colours and every text is recorded (both given or neither).
    void draw_world_text(const engine::Scene& scene, const glm::mat4& view_proj, const glm::mat4& view,
                         int* next_ink = nullptr, std::vector<DrawnItem>* record = nullptr);
    void draw_grade(const engine::Scene& scene);
    void draw_quads(const std::vector<float>& verts, bool additive, GLuint texture, bool text);

    Shader mesh_shader_, sky_shader_, quad_shader_, grade_shader_;
    GLuint fullscreen_vao_ = 0;
    GLuint quad_vao_ = 0, quad_vbo_ = 0;
    GLuint white_tex_ = 0;
    std::map<const engine::Mesh*, GpuMesh> meshes_;
    std::map<std::uint64_t, GpuMesh> skinned_;  // by component id
    std::vector<Bolt> bolts_;
    std::map<std::uint64_t, Picture> pictures_;  // by the id of the pictured object
    const engine::Scene* pictures_scene_ = nullptr;
    const Font* font_ = nullptr;
    double now_ = 0;
};

}  // namespace render
