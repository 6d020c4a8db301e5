// The 3D scene as the player sees it, drawn from the engine's scene graph.
//
// Index of this file:
//   - shaders: lit meshes and outlines, the sky, world-space quads, the colour grade
//   - helpers: quads, matrices, smooth normals
//   - View: the eye, from the scene's camera
//   - SceneRenderer: set-up, release, mesh upload and the cache of meshes on the GPU
//   - the passes, in drawing order: sky, meshes, particles, lightning, grade, world text
//   - pictures: a subtree's meshes drawn into a texture (for UI images)
//   - draw(): one frame
#include "render/scene_renderer.h"
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include "engine/camera.h"
#include "engine/effect_graph.h"
#include "engine/engine.h"
#include "engine/lighting.h"
#include "engine/particles.h"
#include "engine/renderer.h"
#include "engine/ui.h"
#include "render/font.h"

namespace render {
namespace {

// The vertex is pushed out along its normal in mesh space, before the model matrix, so the push
// scales with the object. The 1e-6 keeps a zero normal from being normalised to NaN. v_normal is
// not unit length here; the fragment shader normalises it.
const char* MESH_VS = R"(
in vec3 a_pos; in vec3 a_normal;
uniform mat4 u_model; uniform mat4 u_view_proj; uniform float u_extrude;
out vec3 v_world; out vec3 v_normal;
void main() {
    vec3 p = a_pos + normalize(a_normal + vec3(1e-6)) * u_extrude;
    vec4 w = u_model * vec4(p, 1.0);
    v_world = w.xyz;
    v_normal = mat3(u_model) * a_normal;
    gl_Position = u_view_proj * w;
}
)";

// With n facing the light, diff is 1 and wrap 0.35, so 1.35 times the radiance arrives; at a right
// angle wrap alone gives 0.175, and facing away nothing but ambient and rim is left. Fog grows as
// 1 - exp(-density * distance): density 0.01 at 100 units hides about 63 percent. Outlines skip
// both light and fog.
const char* MESH_FS = R"(
in vec3 v_world; in vec3 v_normal;
uniform vec4 u_color; uniform int u_mode;  // 0 lit, 1 unlit, 2 flat colour (outline)
uniform vec3 u_light_dir; uniform vec3 u_radiance; uniform vec3 u_ambient;
uniform vec4 u_fog; uniform float u_fog_density; uniform vec3 u_eye;
out vec4 o_color;
void main() {
    vec3 c = u_color.rgb;
    if (u_mode == 0) {
        vec3 n = normalize(v_normal);
        float diff = max(dot(n, -u_light_dir), 0.0);
        // A soft wrap so the shadow side is not black; a touch of rim from the camera.
        float wrap = max(dot(n, -u_light_dir) * 0.5 + 0.5, 0.0) * 0.35;
        vec3 v = normalize(u_eye - v_world);
        float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.25;
        c = c * (u_ambient + u_radiance * (diff + wrap)) + rim * u_ambient;
    }
    if (u_mode != 2) {
        float d = length(v_world - u_eye);
        // The fog's colour is what distance fades to, dark at night; its alpha is no weight.
        float f = 1.0 - exp(-u_fog_density * d);
        c = mix(c, u_fog.rgb, clamp(f, 0.0, 1.0));
    }
    o_color = vec4(c, u_color.a);
}
)";

// Needs no vertex buffer: ids 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), one triangle that
// covers the whole viewport. The grade pass uses this vertex shader too.
const char* SKY_VS = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 0.9999, 1.0);
}
)";

const char* SKY_FS = R"(
in vec2 v_ndc;
uniform mat4 u_inv_view_proj; uniform vec4 u_zenith; uniform vec4 u_horizon; uniform vec4 u_tint;
uniform float u_rotation; uniform int u_pattern;  // 0 clouds, 1 stars, 2 gold
out vec4 o_color;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
float noise(vec3 p) {
    vec3 i = floor(p); vec3 f = fract(p); f = f * f * (3.0 - 2.0 * f);
    float n000 = hash(i), n100 = hash(i + vec3(1,0,0)), n010 = hash(i + vec3(0,1,0)), n110 = hash(i + vec3(1,1,0));
    float n001 = hash(i + vec3(0,0,1)), n101 = hash(i + vec3(1,0,1)), n011 = hash(i + vec3(0,1,1)), n111 = hash(i + vec3(1,1,1));
    return mix(mix(mix(n000, n100, f.x), mix(n010, n110, f.x), f.y), mix(mix(n001, n101, f.x), mix(n011, n111, f.x), f.y), f.z);
}
void main() {
    vec4 far = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
    vec4 near = u_inv_view_proj * vec4(v_ndc, -1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w - near.xyz / near.w);
    float a = radians(u_rotation);
    d = vec3(cos(a) * d.x - sin(a) * d.z, d.y, sin(a) * d.x + cos(a) * d.z);
    float h = clamp(d.y * 1.6 + 0.35, 0.0, 1.0);
    vec3 c = mix(u_horizon.rgb, u_zenith.rgb, h);
    if (u_pattern == 0) {
        float n = noise(d * 4.0) * 0.6 + noise(d * 9.0) * 0.4;
        c = mix(c, vec3(1.0), smoothstep(0.55, 0.8, n) * 0.55 * h);
    } else if (u_pattern == 1) {
        float s = step(0.9965, hash(floor(d * 180.0)));
        c += vec3(s) * h;
    } else {
        float n = noise(d * 6.0 + vec3(0.0, d.y * 3.0, 0.0));
        c += vec3(1.0, 0.8, 0.3) * smoothstep(0.6, 0.9, n) * 0.5;
    }
    o_color = vec4(c * u_tint.rgb, 1.0);
}
)";

// World-space quads: particles, bolts and text. mode 0 soft disc, 1 solid, 2 glyph.
const char* QUAD_VS = R"(
in vec3 a_pos; in vec2 a_uv; in vec4 a_color; in float a_mode;
uniform mat4 u_view_proj;
out vec2 v_uv; out vec4 v_color; out float v_mode;
void main() { v_uv = a_uv; v_color = a_color; v_mode = a_mode; gl_Position = u_view_proj * vec4(a_pos, 1.0); }
)";

// A disc's alpha falls with the square of the distance left to its edge: halfway out it is 0.25.
// In the ink picture a glyph pixel is either dropped or written opaque, because a blended edge
// would mix two colours into a false id.
const char* QUAD_FS = R"(
in vec2 v_uv; in vec4 v_color; in float v_mode;
uniform sampler2D u_tex; uniform int u_ink;
out vec4 o_color;
void main() {
    float a = 1.0;
    if (v_mode < 0.5) { float r = length(v_uv * 2.0 - 1.0); a = clamp(1.0 - r, 0.0, 1.0); a *= a; }
    else if (v_mode > 1.5) {
        a = texture(u_tex, v_uv).r;
        if (u_ink == 1) {
            if (a < 0.5) discard;
            o_color = vec4(v_color.rgb, 1.0);
            return;
        }
    }
    o_color = vec4(v_color.rgb, v_color.a * a);
}
)";

// Only puts out the flat colour; the multiplication with the picture is done by the blend function
// set in draw_grade().
const char* GRADE_FS = R"(
in vec2 v_ndc;
uniform vec4 u_grade;
out vec4 o_color;
void main() { o_color = u_grade; }
)";

// Position 3, texture coordinates 2, colour 4 and mode 1. push_quad() writes this layout and the
// attribute table in init() describes it, so the three change together.
constexpr int QUAD_FLOATS = 10;

// right and up are half extents: right of length 1 and up of length 2 make a quad 2 wide and 4
// tall around c. The first uv pair belongs to the corner c - right - up, the second to the one
// opposite. Six vertices are appended, as the quads are drawn without an index buffer.
void push_quad(std::vector<float>& v, glm::vec3 c, glm::vec3 right, glm::vec3 up, glm::vec4 col, float mode,
               glm::vec4 uv = {0, 0, 1, 1}) {
    glm::vec3 p[4] = {c - right - up, c + right - up, c + right + up, c - right + up};
    glm::vec2 t[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) {
        float vtx[QUAD_FLOATS] = {p[i].x, p[i].y, p[i].z, t[i].x, t[i].y, col.r, col.g, col.b, col.a, mode};
        v.insert(v.end(), vtx, vtx + QUAD_FLOATS);
    }
}

void set_mat4(const Shader& s, const char* name, const glm::mat4& m) {
    // Sets the matrix on the program in use, so s.use() has to come first. glm stores columns
    // first, as GL expects, hence no transpose.
    gl::UniformMatrix4fv(s.uniform(name), 1, GL_FALSE, glm::value_ptr(m));
}

// Smooth normals of a posed mesh, from its triangles.
std::vector<glm::vec3> normals_of(const std::vector<glm::vec3>& pos, const std::vector<std::uint32_t>& idx) {
    // Each triangle adds its unnormalised cross product to its three corners. That vector's length
    // is twice the triangle's area, so large faces weigh more in the shared normal.
    std::vector<glm::vec3> n(pos.size(), glm::vec3(0.f));
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        auto a = idx[i], b = idx[i + 1], c = idx[i + 2];
        // A triangle that points past the vertices is left out, and the loop bound drops an
        // incomplete one at the end of the list.
        if (a >= pos.size() || b >= pos.size() || c >= pos.size()) continue;
        glm::vec3 f = glm::cross(pos[b] - pos[a], pos[c] - pos[a]);
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    for (auto& v : n) {
        float l = glm::length(v);
        // A vertex that no triangle uses, or whose faces cancel out, gets an upward normal instead
        // of a division by zero.
        v = l > 1e-12f ? v / l : glm::vec3(0, 1, 0);
    }
    return n;
}

}  // namespace

// --- View ---

View View::of(const engine::Scene& scene) {
    // The first active camera in component order wins. If there is none, the defaults of View
    // stand and the scene is still drawn.
    View v;
    for (auto* c : scene.components()) {
        auto* cam = dynamic_cast<const engine::Camera*>(c);
        if (!cam || !c->active_and_enabled()) continue;
        const engine::GameObject& o = c->game_object();
        v.fov_degrees = cam->fov_degrees;
        v.near_plane = cam->near_plane;
        v.far_plane = cam->far_plane;
        v.position = o.world_position();
        // A camera looks down its own negative Z axis, so its rotation applied to that axis gives
        // a target one unit ahead.
        v.target = v.position + o.world_rotation() * glm::vec3(0, 0, -1);
        break;
    }
    return v;
}

glm::mat4 View::view() const { return glm::lookAt(position, target, glm::vec3(0, 1, 0)); }

glm::mat4 View::projection(float aspect) const {
    return glm::perspective(glm::radians(fov_degrees), aspect, near_plane, far_plane);
}

// --- SceneRenderer: set-up, release, meshes on the GPU ---

SceneRenderer::SceneRenderer() = default;

void SceneRenderer::release(GpuMesh& g) {
    gl::DeleteBuffers(1, &g.vbo);
    gl::DeleteBuffers(1, &g.ibo);
    gl::DeleteVertexArrays(1, &g.vao);
}

// GL ignores the name 0 in these calls, so a picture whose objects were never made can be released
// as well.
void SceneRenderer::release(Picture& p) {
    gl::DeleteFramebuffers(1, &p.fbo);
    gl::DeleteTextures(1, &p.tex);
    gl::DeleteRenderbuffers(1, &p.depth);
}

// Frees the entries whose key the registry no longer knows. The keys must be engine ids, as in
// skinned_ and pictures_; meshes_ is keyed by address and has its own check in gpu_mesh().
template <typename ById>
void SceneRenderer::release_gone(ById& by_id) {
    for (auto it = by_id.begin(); it != by_id.end();) {
        if (!engine::Registry::find(it->first)) {
            release(it->second);
            // erase() gives the next entry, so the iterator is advanced by hand only when the
            // entry stays.
            it = by_id.erase(it);
        } else {
            ++it;
        }
    }
}

SceneRenderer::~SceneRenderer() {
    // A null entry point means the GL functions were never loaded, so nothing can have been made
    // on the GPU.
    if (!gl::DeleteBuffers) return;
    for (auto& [k, g] : meshes_) release(g);
    for (auto& [k, g] : skinned_) release(g);
    for (auto& [k, p] : pictures_) release(p);
    gl::DeleteBuffers(1, &quad_vbo_);
    gl::DeleteVertexArrays(1, &quad_vao_);
    gl::DeleteVertexArrays(1, &fullscreen_vao_);
    gl::DeleteTextures(1, &white_tex_);
}

// Stops at the first shader that fails to build. The font is borrowed and has to outlive this
// object; with a null font the world texts are skipped.
bool SceneRenderer::init(const Font* font) {
    font_ = font;
    if (!mesh_shader_.build("mesh", MESH_VS, MESH_FS, {"a_pos", "a_normal"})) return false;
    if (!sky_shader_.build("sky", SKY_VS, SKY_FS, {})) return false;
    if (!quad_shader_.build("quad", QUAD_VS, QUAD_FS, {"a_pos", "a_uv", "a_color", "a_mode"})) return false;
    if (!grade_shader_.build("grade", SKY_VS, GRADE_FS, {})) return false;
    // This vertex array stays empty: the sky and the grade read no attributes, but a core profile
    // draws only with one bound.
    gl::GenVertexArrays(1, &fullscreen_vao_);
    gl::GenVertexArrays(1, &quad_vao_);
    gl::GenBuffers(1, &quad_vbo_);
    gl::BindVertexArray(quad_vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    // Attributes 0 to 3 start at floats 0, 3, 5 and 9 of a 40-byte vertex. They count on a_pos,
    // a_uv, a_color and a_mode having those locations, in that order.
    const int sizes[] = {3, 2, 4, 1};
    std::size_t off = 0;
    for (GLuint i = 0; i < 4; ++i) {
        gl::EnableVertexAttribArray(i);
        gl::VertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, QUAD_FLOATS * sizeof(float),
                                reinterpret_cast<void*>(off * sizeof(float)));
        off += std::size_t(sizes[i]);
    }
    gl::BindVertexArray(0);
    // Bound for quads that bring no texture, so that the sampler has a complete one even though
    // discs and solid quads never read it.
    unsigned char white = 255;
    gl::GenTextures(1, &white_tex_);
    gl::BindTexture(GL_TEXTURE_2D, white_tex_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// The first call makes the buffers, uploads the indices and measures the mesh; each call then
// refills the vertices. A mesh uploaded again must therefore keep its index list: a changed one
// would not reach the GPU.
void SceneRenderer::upload(GpuMesh& g, const std::vector<glm::vec3>& pos, const std::vector<glm::vec3>& nrm,
                           const std::vector<std::uint32_t>& idx, bool dynamic) {
    if (!g.vao) {
        gl::GenVertexArrays(1, &g.vao);
        gl::GenBuffers(1, &g.vbo);
        gl::GenBuffers(1, &g.ibo);
        gl::BindVertexArray(g.vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                                reinterpret_cast<void*>(3 * sizeof(float)));
        // The index buffer's binding is part of the vertex array, so it is bound while g.vao is,
        // and drawing needs only the vertex array.
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(),
                       GL_STATIC_DRAW);
        g.count = GLsizei(idx.size());
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const auto& p : pos) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // Half the diagonal of the bounding box: a box of 2 x 2 x 1 has diagonal 3 and size 1.5.
        // It is taken at the first upload only, so the outline of a skinned mesh does not swell
        // and shrink with its poses.
        g.size = pos.empty() ? 0.f : glm::length(hi - lo) * 0.5f;
    }
    std::vector<float> v;
    v.reserve(pos.size() * 6);
    for (std::size_t i = 0; i < pos.size(); ++i) {
        // Positions without a matching normal get an upward one, so a short normal list is never
        // read past its end.
        glm::vec3 n = i < nrm.size() ? nrm[i] : glm::vec3(0, 1, 0);
        float vtx[6] = {pos[i].x, pos[i].y, pos[i].z, n.x, n.y, n.z};
        v.insert(v.end(), vtx, vtx + 6);
    }
    gl::BindVertexArray(g.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(),
                   dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    gl::BindVertexArray(0);
}

// Uploads a mesh at its first use and shares the result between all renderers that hold it. While
// the mesh lives it is not uploaded again, so later edits to its positions do not show.
SceneRenderer::GpuMesh& SceneRenderer::gpu_mesh(const engine::MeshPtr& mesh) {
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end() && !it->second.source.expired()) return it->second;
    if (it != meshes_.end()) {
        // A mesh freed and another made at the same address: start over.
        release(it->second);
        meshes_.erase(it);
    }
    GpuMesh& g = meshes_[mesh.get()];
    // The weak reference does not keep the mesh alive; it is what tells a live mesh from a new one
    // at a reused address.
    g.source = mesh;
    upload(g, mesh->positions, mesh->normals.empty() ? normals_of(mesh->positions, mesh->indices) : mesh->normals,
           mesh->indices, false);
    return g;
}

// --- the passes ---

void SceneRenderer::draw_sky(const engine::Scene& scene, const glm::mat4& inv_view_proj) {
    auto* env = scene.find_component<engine::SceneEnvironment>();
    // These colours stand when the scene has no environment. One with a sky material replaces them
    // all, and one without a sky only the zenith and horizon.
    glm::vec4 zenith{0.35f, 0.6f, 0.95f, 1}, horizon{0.75f, 0.85f, 0.95f, 1}, tint{1, 1, 1, 1};
    float rotation = 0.f;
    int pattern = 0;
    if (env && env->sky) {
        const auto& m = *env->sky;
        zenith = m.color;
        // Without a horizon colour of its own, the sky's colour is taken 45 percent of the way to
        // white: a channel of 0.2 becomes 0.56.
        horizon = m.get_color("_HorizonColor", glm::mix(m.color, glm::vec4(1.f), 0.45f));
        tint = m.get_color("_Tint", glm::vec4(1.f));
        rotation = m.get_float("_Rotation", 0.f);
        // The numbers are those SKY_FS compares u_pattern with; a new pattern needs a branch in
        // both places.
        switch (m.sky_pattern) {
            case engine::SkyPattern::clouds: pattern = 0; break;
            case engine::SkyPattern::stars: pattern = 1; break;
            case engine::SkyPattern::gold: pattern = 2; break;
        }
    } else if (env) {
        // Both ends take the ambient colour, so there is no gradient, but pattern 0 still lays its
        // clouds over it.
        zenith = horizon = env->ambient_color;
    }
    // The sky is drawn first and leaves no depth behind, so every mesh covers it whatever its
    // distance.
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    sky_shader_.use();
    set_mat4(sky_shader_, "u_inv_view_proj", inv_view_proj);
    gl::Uniform4fv(sky_shader_.uniform("u_zenith"), 1, glm::value_ptr(zenith));
    gl::Uniform4fv(sky_shader_.uniform("u_horizon"), 1, glm::value_ptr(horizon));
    gl::Uniform4fv(sky_shader_.uniform("u_tint"), 1, glm::value_ptr(tint));
    gl::Uniform1f(sky_shader_.uniform("u_rotation"), rotation);
    gl::Uniform1i(sky_shader_.uniform("u_pattern"), pattern);
    gl::BindVertexArray(fullscreen_vao_);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    // Turned on again for the meshes, and because a depth clear obeys this mask too.
    gl::DepthMask(GL_TRUE);
}

void SceneRenderer::draw_meshes(const engine::Scene& scene, const glm::mat4& view_proj, const glm::vec3& eye) {
    auto* env = scene.find_component<engine::SceneEnvironment>();
    auto* sun = scene.find_component<engine::DirectionalLight>();
    // A light that is present but switched off still gives its direction; only its radiance is
    // replaced by the default 0.9.
    glm::vec3 light_dir = sun ? sun->direction() : glm::normalize(glm::vec3(-0.4f, -1.f, -0.5f));
    glm::vec3 radiance = sun && sun->active_and_enabled() ? sun->radiance() : glm::vec3(0.9f);
    glm::vec4 ambient = env ? env->ambient_color : glm::vec4(0.35f, 0.35f, 0.4f, 1);
    glm::vec4 fog = env && env->fog ? env->fog_color : glm::vec4(0.f);
    float density = env ? env->fog_density : 0.f;

    mesh_shader_.use();
    set_mat4(mesh_shader_, "u_view_proj", view_proj);
    gl::Uniform3fv(mesh_shader_.uniform("u_light_dir"), 1, glm::value_ptr(light_dir));
    gl::Uniform3fv(mesh_shader_.uniform("u_radiance"), 1, glm::value_ptr(radiance));
    gl::Uniform3f(mesh_shader_.uniform("u_ambient"), ambient.r, ambient.g, ambient.b);
    gl::Uniform4fv(mesh_shader_.uniform("u_fog"), 1, glm::value_ptr(fog));
    gl::Uniform1f(mesh_shader_.uniform("u_fog_density"), density);
    gl::Uniform3fv(mesh_shader_.uniform("u_eye"), 1, glm::value_ptr(eye));
    gl::Enable(GL_DEPTH_TEST);
    // Each material of a renderer draws the same triangles at the same depth. With GL_LESS every
    // one after the first would be rejected.
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    for (auto* c : scene.components()) {
        auto* r = dynamic_cast<const engine::Renderer*>(c);
        if (!r || !r->mesh || !c->active_and_enabled()) continue;
        const engine::GameObject& o = c->game_object();
        if (engine::is_ui_element(&o)) continue;
        GpuMesh* g = nullptr;
        glm::mat4 model = o.world_matrix();
        if (auto* sk = dynamic_cast<const engine::SkinnedMesh*>(c)) {
            auto pos = sk->posed_positions();
            // Keyed by the component and not by the mesh: two characters can share one mesh and
            // stand in different poses. The pose and its normals are computed on the CPU at every
            // draw.
            GpuMesh& dyn = skinned_[c->id()];
            upload(dyn, pos, normals_of(pos, sk->mesh->indices), sk->mesh->indices, true);
            g = &dyn;
        } else {
            g = &gpu_mesh(r->mesh);
        }
        set_mat4(mesh_shader_, "u_model", model);
        gl::BindVertexArray(g->vao);
        for (auto& mat : r->shared_materials()) {
            if (!mat) continue;
            float extrude = 0.f;
            int mode = 0;
            if (mat->shader == engine::ShaderKind::outline) {
                // The width is a fraction of the size of what the outline surrounds, so that a ring
                // and the character wear outlines of the same weight.
                extrude = mat->get_float("_OutlineWidth", 0.f) * g->size;
                if (extrude <= 0.f) continue;
                mode = 2;
                // Only the back faces of the swollen copy are drawn. They lie behind the mesh
                // itself, so just the rim that sticks out around it can be seen.
                gl::CullFace(GL_FRONT);
                glm::vec4 wire = mat->get_color("_WireColor", mat->color);
                gl::Uniform4fv(mesh_shader_.uniform("u_color"), 1, glm::value_ptr(wire));
            } else {
                gl::CullFace(GL_BACK);
                // Every kind other than outline and lit is drawn unlit, though still with fog.
                mode = mat->shader == engine::ShaderKind::lit ? 0 : 1;
                gl::Uniform4fv(mesh_shader_.uniform("u_color"), 1, glm::value_ptr(mat->color));
            }
            gl::Uniform1f(mesh_shader_.uniform("u_extrude"), extrude);
            gl::Uniform1i(mesh_shader_.uniform("u_mode"), mode);
            gl::DrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
        }
    }
    // The passes that follow draw flat quads, some of them wound away from the camera, so culling
    // must not stay on.
    gl::CullFace(GL_BACK);
    gl::Disable(GL_CULL_FACE);
    gl::BindVertexArray(0);
}

// Draws a batch built by push_quad(). The caller sets u_view_proj before this call, since the
// uniform stays with the program.
void SceneRenderer::draw_quads(const std::vector<float>& verts, bool additive, GLuint texture, bool text) {
    if (verts.empty()) return;
    quad_shader_.use();
    gl::Uniform1i(quad_shader_.uniform("u_tex"), 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, texture ? texture : white_tex_);
    gl::Enable(GL_BLEND);
    if (additive) gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
    else gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The quads are tested against the meshes' depth but write none, so overlapping quads do not
    // cut holes in each other.
    gl::DepthMask(GL_FALSE);
    gl::Enable(GL_DEPTH_TEST);
    // Text shows through whatever stands in front of it. The test stays off afterwards.
    if (text) gl::Disable(GL_DEPTH_TEST);
    gl::BindVertexArray(quad_vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
    gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size() / QUAD_FLOATS));
    gl::BindVertexArray(0);
    gl::DepthMask(GL_TRUE);
}

void SceneRenderer::draw_particles(const engine::Scene& scene, const glm::mat4& view_proj, const glm::mat4& view,
                                   const glm::vec3& eye) {
    // The first two rows of the view matrix are the camera's right and up axes in world space; glm
    // indexes by column first, so they are gathered across the columns. Quads built on them face
    // the camera.
    glm::vec3 right{view[0][0], view[1][0], view[2][0]}, up{view[0][1], view[1][1], view[2][1]};
    std::vector<float> verts;
    for (auto* c : scene.components()) {
        auto* ps = dynamic_cast<const engine::ParticleSystem*>(c);
        if (!ps || !c->active_and_enabled()) continue;
        for (auto& p : ps->particles()) {
            // The share of life left, from 1 at birth to 0 at the end; a particle without a
            // lifetime counts as newborn.
            float life = p.lifetime > 0 ? std::clamp(1.f - p.age / p.lifetime, 0.f, 1.f) : 1.f;
            glm::vec4 col = p.color;
            // Full strength for the first half of its life, then a linear fade: with a quarter
            // left, alpha is halved.
            col.a *= std::min(1.f, life * 2.f);
            float h = p.size * 0.5f;
            // Half the streak's length: speed 4 and stretch 0.1 give 0.2. A streak no longer than
            // the dot is drawn as the plain dot.
            const glm::vec3 along = p.velocity * (ps->stretch * 0.5f);
            if (ps->stretch > 0.f && glm::length(along) > h) {
                // A streak: the dot drawn out along the way it moves, as thin as it is wide.
                const glm::vec3 side = glm::cross(glm::normalize(along), glm::normalize(eye - p.position));
                push_quad(verts, p.position, along, side * h, col, 0.f);
            } else {
                push_quad(verts, p.position, right * h, up * h, col, 0.f);
            }
        }
    }
    quad_shader_.use();
    set_mat4(quad_shader_, "u_view_proj", view_proj);
    // Additive light sums to the same result in any order, so the particles need no sorting.
    draw_quads(verts, true, 0, false);
}

// Turns queued strikes into bolts with fixed world positions, then draws all bolts still alive.
// They are kept in bolts_ between calls, so a second draw of the same frame, as for the bars
// beside the canvas, shows them although the first has already taken the events.
void SceneRenderer::draw_lightning(const engine::Scene& scene, const glm::mat4& view_proj, const glm::vec3& eye) {
    // Each "CreateLightning" starts a short-lived jagged bolt along the chain read from the graph's
    // texture: its main strips as separate jitters, the arc as a bolt to a side point.
    for (auto* c : scene.components()) {
        auto* fx = dynamic_cast<engine::EffectGraph*>(c);
        if (!fx) continue;
        // Taken before the active check, so strikes queued on an inactive graph are dropped and do
        // not flash when it is switched on again.
        auto events = fx->take_events();
        if (!c->active_and_enabled()) continue;
        const auto* tex = fx->get<std::shared_ptr<engine::FloatTexture>>("ChainPositionsTextureHIDDEN");
        const int* count = fx->get<int>("ChainCountHIDDEN");
        if (!tex || !*tex || !count) continue;
        std::vector<glm::vec3> chain;
        // The texture holds 16 points to a row: point 17 is at column 1 of row 1. The count is
        // that of the links, so a count of 3 reads 4 points; 256 is the limit.
        for (int i = 0; i <= *count && i < 256; ++i) {
            glm::vec4 px = (*tex)->pixel(i % 16, i / 16);
            chain.push_back(glm::vec3(px));
        }
        if (chain.size() < 2) continue;
        const bool* soft = fx->get<bool>("SoftHIDDEN");
        const auto& time = scene.engine().time();
        for (auto& e : events) {
            if (e.name != "CreateLightning") continue;
            // Frames that were not drawn (a screenshot draws only its last) leave old strikes
            // queued: a bolt lives a quarter of a second from the frame of its strike.
            const double age = double(time.frame - e.frame) * double(time.delta);
            if (age >= 0.25) continue;
            const int* strips = e.payload.get<int>("NumberOfMainStrips");
            const bool* arc = e.payload.get<bool>("ArcIsPresent");
            const float* seed = e.payload.get<float>("TrueEandom");
            int n = strips ? std::clamp(*strips, 1, 3) : 1;
            float s0 = seed ? *seed : 0.5f;
            for (int k = 0; k < n + ((arc && *arc) ? 1 : 0); ++k) {
                Bolt b;
                b.until = now_ + 0.25 - age;
                b.soft = soft && *soft;
                b.width = k == 0 ? 0.012f : 0.008f;  // half-widths, metres
                // Each strip starts from its own number, made from the strike's seed and the
                // strip's index, so strips of one strike differ while the same seed repeats the
                // same shape.
                std::uint32_t h = std::uint32_t(s0 * 1e6f) * 2654435761u + std::uint32_t(k) * 40503u;
                auto rnd = [&h] {
                    h ^= h << 13;
                    h ^= h >> 17;
                    h ^= h << 5;
                    // From -0.5 up to just under 0.5; the factor 0.18 below makes that at most
                    // 0.09 m on each axis.
                    return float(h % 10000) / 10000.f - 0.5f;
                };
                std::vector<glm::vec3> path = chain;
                if (k == n) path.push_back(chain.back() + glm::vec3(0.6f, -0.4f, 0.2f));  // the extra arc
                for (std::size_t i = 0; i + 1 < path.size(); ++i) {
                    glm::vec3 a = path[i], d = path[i + 1] - path[i];
                    // Each link gives four points. The first has no jitter, so the bolt passes
                    // exactly through the chain's points, and a chain of 3 points makes 2 * 4 + 1
                    // = 9.
                    for (int j = 0; j < 4; ++j) {
                        float t = float(j) / 4.f;
                        b.points.push_back(a + d * t + glm::vec3(rnd(), rnd(), rnd()) * (j == 0 ? 0.f : 0.18f));
                    }
                }
                b.points.push_back(path.back());
                bolts_.push_back(std::move(b));
            }
        }
    }
    // Runs on now_, which draw() sets from the scene's clock before this pass.
    std::erase_if(bolts_, [this](const Bolt& b) { return b.until < now_; });
    std::vector<float> verts;
    for (auto& b : bolts_) {
        // From 1 at the strike down to 0 after a quarter of a second. A soft bolt peaks halfway:
        // fade 0.5 gives a sine of 1, and so 0.5.
        float fade = float(std::clamp((b.until - now_) / 0.25, 0.0, 1.0));
        // Soft: up from nothing and down again at half strength, never a strike at full light.
        if (b.soft) fade = 0.5f * std::sin(3.14159265f * fade);
        for (std::size_t i = 0; i + 1 < b.points.size(); ++i) {
            glm::vec3 a = b.points[i], c = b.points[i + 1];
            glm::vec3 mid = (a + c) * 0.5f, along = (c - a) * 0.5f;
            // The small offset keeps two equal points from being normalised to NaN. The side
            // vector is at right angles to both the bolt and the line of sight, which turns the
            // flat strip towards the camera.
            glm::vec3 side = glm::cross(glm::normalize(c - a + glm::vec3(1e-6f)), glm::normalize(eye - mid));
            // A wide faint glow under a thin bright core: a half-width of 0.012 gives a glow of
            // 0.042.
            push_quad(verts, mid, along, side * b.width * 3.5f, {0.45f, 0.6f, 1.f, 0.35f * fade}, 1.f);
            push_quad(verts, mid, along, side * b.width, {0.92f, 0.95f, 1.f, fade}, 1.f);
        }
    }
    quad_shader_.use();
    set_mat4(quad_shader_, "u_view_proj", view_proj);
    draw_quads(verts, true, 0, false);
}

// Serves both the normal picture and the ink picture. With next_ink null the texts are drawn in
// their own colours with outlines; otherwise each gets the next id, its glyphs are drawn in ink
// colours and its outline is left out. The record, if given, lists what was drawn.
void SceneRenderer::draw_world_text(const engine::Scene& scene, const glm::mat4& view_proj, const glm::mat4& view,
                                    int* next_ink, std::vector<DrawnItem>* record) {
    if (!font_) return;
    glm::vec3 right{view[0][0], view[1][0], view[2][0]}, up{view[0][1], view[1][1], view[2][1]};
    // A world point's place on the canvas.
    auto on_canvas = [&](glm::vec3 p) {
        glm::vec4 c = view_proj * glm::vec4(p, 1.f);
        // The lower limit on w keeps a point in the camera's plane or behind it from dividing by
        // zero or a negative number.
        glm::vec2 ndc = glm::vec2(c) / std::max(c.w, 1e-6f);
        return glm::vec2((ndc.x + 1.f) * 0.5f * engine::Canvas::WIDTH, (ndc.y + 1.f) * 0.5f * engine::Canvas::HEIGHT);
    };
    std::vector<float> verts;
    for (auto* c : scene.components()) {
        auto* t = dynamic_cast<const engine::TextLabel*>(c);
        if (!t || !c->active_and_enabled() || !t->enabled_flag || t->text.empty()) continue;
        const engine::GameObject& o = c->game_object();
        if (engine::is_ui_element(&o)) continue;
        glm::vec3 s = o.local_scale();
        // The scale is the product of the local scales up to the root. Rotations are ignored,
        // since the text always faces the camera.
        for (auto* p = o.parent(); p; p = p->parent()) s *= p->local_scale();
        float scale = (std::abs(s.x) + std::abs(s.y)) * 0.5f;
        if (scale <= 1e-4f) continue;
        // Counted only after the checks above, so hidden, empty or vanishingly small texts use up
        // no id.
        const int id = next_ink ? ++*next_ink : 0;
        glm::vec2 lo{1e9f}, hi{-1e9f};
        // font_size is the text's height in centimetres at scale 1, and so is the outline's width.
        float k = t->font_size * 0.01f * scale / Font::BAKE_PX;
        float w = font_->width(t->text, Font::BAKE_PX) * k;
        // Half the width to the left centres the line. The baseline lies 0.36 of the text's height
        // below the object's position, which puts the letters roughly around it.
        const glm::vec3 start = o.world_position() - right * (w * 0.5f) - up * (Font::BAKE_PX * 0.36f * k);
        auto glyphs = [&](glm::vec3 shift, bool ink, glm::vec4 colour, bool bounds) {
            glm::vec3 pen = start + shift;
            int index = 0;
            for (unsigned char ch : t->text) {
                const Glyph* g = font_->glyph(ch);
                // Counted for blanks too, so the index is the byte's place in the text and not its
                // place among the visible glyphs.
                ++index;
                if (g->x1 > g->x0) {
                    // Glyph offsets run downwards and the up axis upwards, so y1 gives the bottom
                    // left corner; for the same reason v1 goes to the bottom edge of the quad and
                    // v0 to the top.
                    glm::vec3 c0 = pen + right * (g->x0 * k) - up * (g->y1 * k);
                    glm::vec3 hx = right * ((g->x1 - g->x0) * k * 0.5f), hy = up * ((g->y1 - g->y0) * k * 0.5f);
                    push_quad(verts, c0 + hx + hy, hx, hy, ink ? Ink::color(id, index) : colour, 2.f,
                              {g->u0, g->v1, g->u1, g->v0});
                    // Only the text itself widens the box, not its outline. Two opposite corners
                    // are enough, as the quads lie along the camera's own axes.
                    if (bounds)
                        for (glm::vec3 corner : {c0, c0 + hx * 2.f + hy * 2.f}) {
                            lo = glm::min(lo, on_canvas(corner));
                            hi = glm::max(hi, on_canvas(corner));
                        }
                }
                pen += right * (g->advance * k);
            }
        };
        // The eight shifted copies go into the batch before the text, so the text covers their
        // middle. Their alpha follows the text's, and the outline fades with it.
        if (!next_ink && t->outline_width > 0.f && t->outline.a > 0.f) {
            glm::vec4 rim = t->outline;
            rim.a *= t->color.a;
            const float d = t->outline_width * 0.01f * scale;
            for (glm::vec2 dir : Font::RIM_DIRECTIONS) glyphs((right * dir.x + up * dir.y) * d, false, rim, false);
        }
        glyphs(glm::vec3(0.f), next_ink != nullptr, t->color, true);
        // The box is still inside out when no glyph had a visible part, as in a text of spaces: it
        // is not recorded, though its id is spent.
        if (record && lo.x <= hi.x)
            record->push_back({&o, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, t->color, t->text, true, id});
    }
    quad_shader_.use();
    set_mat4(quad_shader_, "u_view_proj", view_proj);
    gl::Uniform1i(quad_shader_.uniform("u_ink"), next_ink ? 1 : 0);
    draw_quads(verts, false, font_->texture(), true);
    // Particles and lightning use the same program, so the switch must not stay on.
    gl::Uniform1i(quad_shader_.uniform("u_ink"), 0);
}

// Each active volume multiplies the picture by its tint, weakened by its weight: a tint of 0.8 at
// weight 0.5 multiplies by 0.9. Several volumes multiply one after another.
void SceneRenderer::draw_grade(const engine::Scene& scene) {
    for (auto* c : scene.components()) {
        auto* v = dynamic_cast<const engine::PostVolume*>(c);
        if (!v || !c->active_and_enabled() || v->weight() <= 0.f) continue;
        glm::vec4 g = glm::mix(glm::vec4(1.f), v->tint, v->weight());
        gl::Disable(GL_DEPTH_TEST);
        gl::Enable(GL_BLEND);
        gl::BlendFunc(GL_DST_COLOR, GL_ZERO);  // multiplies the picture
        grade_shader_.use();
        gl::Uniform4fv(grade_shader_.uniform("u_grade"), 1, glm::value_ptr(g));
        gl::BindVertexArray(fullscreen_vao_);
        gl::DrawArrays(GL_TRIANGLES, 0, 3);
        gl::BindVertexArray(0);
    }
    // Put back for the passes after this one, which would otherwise multiply instead of blend.
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// --- pictures of a subtree ---

GLuint SceneRenderer::picture(const engine::GameObject& subject) {
    if (pictures_scene_ != &subject.scene()) {
        // A new scene has new models.
        for (auto& [k, p] : pictures_) release(p);
        pictures_.clear();
        pictures_scene_ = &subject.scene();
    }
    // A subject is drawn once and its texture reused, so later changes to its materials or pose do
    // not show while the entry lasts.
    if (auto it = pictures_.find(subject.id()); it != pictures_.end()) return it->second.tex;
    Picture& pic = pictures_[subject.id()];

    // The meshes, shown or not, and the box around them in world space.
    std::vector<const engine::Renderer*> parts;
    glm::vec3 lo(1e9f), hi(-1e9f);
    auto visit = [&](auto&& self, const engine::GameObject* o) -> void {
        for (auto& c : o->components())
            if (auto* r = dynamic_cast<const engine::Renderer*>(c.get()); r && r->mesh) {
                parts.push_back(r);
                auto [a, b] = r->mesh->bounds();
                glm::mat4 m = o->world_matrix();
                // The bits of i choose the low or high end of each axis: i = 5 takes b.x, a.y and
                // b.z. All eight corners are needed because a rotation can make any of them the
                // outermost.
                for (int i = 0; i < 8; ++i) {
                    glm::vec3 corner{i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z};
                    glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.f));
                    lo = glm::min(lo, w);
                    hi = glm::max(hi, w);
                }
            }
        for (auto* ch : o->children()) self(self, ch);
    };
    visit(visit, &subject);
    // The entry made above stays, so the next call ends at the lookup and does not walk the
    // subtree again.
    if (parts.empty()) return 0;

    constexpr int SIZE = 256;
    gl::GenTextures(1, &pic.tex);
    gl::BindTexture(GL_TEXTURE_2D, pic.tex);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::GenRenderbuffers(1, &pic.depth);
    gl::BindRenderbuffer(GL_RENDERBUFFER, pic.depth);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, SIZE, SIZE);
    GLint previous = 0;
    // The picture can be asked for while the UI is being drawn, so the framebuffer bound now is
    // remembered and bound again at the end.
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl::GenFramebuffers(1, &pic.fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, pic.fbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pic.tex, 0);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, pic.depth);
    gl::Viewport(0, 0, SIZE, SIZE);
    // Zero alpha leaves the picture see-through around the models.
    gl::ClearColor(0.f, 0.f, 0.f, 0.f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // A three-quarter view that fits the whole subtree.
    glm::vec3 centre = (lo + hi) * 0.5f;
    // The floor keeps the camera away from the centre when the box has no extent.
    float radius = std::max(glm::length(hi - lo) * 0.5f, 0.05f);
    // 15 degrees is half the field of view used below: radius 1 puts the eye about 3.73 units
    // away.
    glm::vec3 eye = centre + glm::normalize(glm::vec3(0.6f, 0.45f, 1.f)) * (radius / std::tan(glm::radians(15.f)));
    glm::mat4 view_proj =
        glm::perspective(glm::radians(30.f), 1.f, 0.01f, 100.f) * glm::lookAt(eye, centre, glm::vec3(0, 1, 0));
    mesh_shader_.use();
    set_mat4(mesh_shader_, "u_view_proj", view_proj);
    glm::vec3 light_dir = glm::normalize(glm::vec3(-0.4f, -1.f, -0.6f));
    // The program is shared with draw_meshes(), whose last values would remain, so every uniform
    // is set again. Zero fog density switches the fog off, and extrude 0 undoes a preceding
    // outline.
    gl::Uniform3fv(mesh_shader_.uniform("u_light_dir"), 1, glm::value_ptr(light_dir));
    gl::Uniform3f(mesh_shader_.uniform("u_radiance"), 0.9f, 0.9f, 0.9f);
    gl::Uniform3f(mesh_shader_.uniform("u_ambient"), 0.45f, 0.45f, 0.5f);
    gl::Uniform4f(mesh_shader_.uniform("u_fog"), 0, 0, 0, 0);
    gl::Uniform1f(mesh_shader_.uniform("u_fog_density"), 0.f);
    gl::Uniform3fv(mesh_shader_.uniform("u_eye"), 1, glm::value_ptr(eye));
    gl::Uniform1f(mesh_shader_.uniform("u_extrude"), 0.f);
    gl::Uniform1i(mesh_shader_.uniform("u_mode"), 0);
    gl::Enable(GL_DEPTH_TEST);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    // Without blending the models' alpha of 1 is written as it is over the transparent ground.
    gl::Disable(GL_BLEND);
    for (auto* r : parts) {
        // Uses the shared upload, so a skinned mesh is pictured unposed. All its materials are
        // drawn lit, apart from outlines.
        GpuMesh& g = gpu_mesh(r->mesh);
        set_mat4(mesh_shader_, "u_model", r->game_object().world_matrix());
        gl::BindVertexArray(g.vao);
        for (auto& mat : r->shared_materials()) {
            if (!mat || mat->shader == engine::ShaderKind::outline) continue;
            glm::vec4 c = mat->color;
            c.a = 1.f;
            gl::Uniform4fv(mesh_shader_.uniform("u_color"), 1, glm::value_ptr(c));
            gl::DrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        }
    }
    gl::BindVertexArray(0);
    gl::Disable(GL_CULL_FACE);
    gl::BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return pic.tex;
}

// --- one frame ---

void SceneRenderer::draw(const engine::Scene& scene, int x, int y, int w, int h) {
    // Set before the passes, since the lightning measures the life of its bolts by it.
    now_ = scene.engine().time().clock;
    gl::Viewport(x, y, w, h);
    // A clear ignores the viewport; the scissor confines it to this box and spares what is already
    // drawn beside it.
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(x, y, w, h);
    gl::ClearColor(0.f, 0.f, 0.f, 1.f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::Disable(GL_SCISSOR_TEST);
    View cam = View::of(scene);
    glm::mat4 view = cam.view();
    // The limit on h avoids a division by zero for a window with no height.
    glm::mat4 view_proj = cam.projection(float(w) / float(std::max(h, 1))) * view;
    // The order matters: the sky leaves no depth, the meshes write it, and particles and bolts are
    // tested against it. The grade tints all of these, and the world texts come after it to keep
    // their own colours.
    draw_sky(scene, glm::inverse(view_proj));
    draw_meshes(scene, view_proj, cam.position);
    draw_particles(scene, view_proj, view, cam.position);
    draw_lightning(scene, view_proj, cam.position);
    draw_grade(scene);
    draw_world_text(scene, view_proj, view);
    // Free the posed copies of skinned meshes that are gone, and the pictures of objects gone.
    release_gone(skinned_);
    release_gone(pictures_);
}

// Uses the same camera and projection as draw(), so the ink falls on the pixels the texts have in
// the real frame. It clears nothing: the caller has already made the picture black.
void SceneRenderer::draw_ink(const engine::Scene& scene, int x, int y, int w, int h, int& next_ink,
                             std::vector<DrawnItem>& record) {
    gl::Viewport(x, y, w, h);
    View cam = View::of(scene);
    glm::mat4 view = cam.view();
    draw_world_text(scene, cam.projection(float(w) / float(std::max(h, 1))) * view, view, &next_ink, &record);
}

}  // namespace render
