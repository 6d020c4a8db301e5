/*
 * Builds simple solids as indexed triangle lists and offers operations on finished meshes:
 * merging, bounds and blend shapes. Positions, normals and uvs are parallel arrays that grow
 * together, and indices point into them. The box and plane are made of flat quads, the round
 * solids of revolved rows with discs as caps where needed, and the torus of its own grid.
 * Triangles wind counter-clockwise seen from the side their normals face, which depends on the
 * order in which corners and rows are given.
 */
#include "engine/mesh.h"
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

std::uint32_t vertex(Mesh& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return std::uint32_t(m.positions.size() - 1);
}

// The comparison is exact, so it relies on the callers setting poles and seams to exact values. A
// sphere of 8 segments and 4 rings has 64 candidate triangles and loses 8 at each pole, leaving
// 48.
void triangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Rows that shrink to a point (poles, a cone's tip) give zero-area triangles: leave them out.
    if (m.positions[a] == m.positions[b] || m.positions[b] == m.positions[c] || m.positions[a] == m.positions[c])
        return;
    m.indices.insert(m.indices.end(), {a, b, c});
}

// A flat rectangle facing `n`, spanning ±u and ±v around `centre`; u × v must equal n.
void quad(Mesh& m, glm::vec3 centre, glm::vec3 n, glm::vec3 u, glm::vec3 v) {
    auto a = vertex(m, centre - u - v, n, {0.f, 0.f});
    auto b = vertex(m, centre + u - v, n, {1.f, 0.f});
    auto c = vertex(m, centre + u + v, n, {1.f, 1.f});
    auto d = vertex(m, centre - u + v, n, {0.f, 1.f});
    triangle(m, a, b, c);
    triangle(m, a, c, d);
}

// One row of a surface of revolution about y: its radius, height and the normal's radial and
// vertical parts.
struct Row {
    float radius;
    float y;
    // Kept apart from the radius, so that a cone's tip, at radius 0, still gets a normal leaning
    // outwards for each segment.
    float normal_radial;
    float normal_y;
};

// Revolves rows, given from top to bottom, about the y axis (angle 0 at +z, turning towards +x).
void lathe(Mesh& m, const std::vector<Row>& rows, int segments) {
    // The mesh may already hold vertices, so indices start from here. A row has one vertex more
    // than it has segments: the last repeats the first one's position but has u = 1 instead of 0.
    // At least two rows are needed, as v divides by their number less one.
    const auto base = std::uint32_t(m.positions.size());
    const auto stride = std::uint32_t(segments + 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        for (int s = 0; s <= segments; ++s) {
            float phi = 2.f * PI * float(s) / float(segments);
            float sx = std::sin(phi), cz = std::cos(phi);
            if (s == segments) sx = 0.f, cz = 1.f;  // close the seam exactly
            glm::vec3 p(row.radius * sx, row.y, row.radius * cz);
            glm::vec3 n = glm::normalize(glm::vec3(row.normal_radial * sx, row.normal_y, row.normal_radial * cz));
            vertex(m, p, n, {float(s) / float(segments), 1.f - float(r) / float(rows.size() - 1)});
        }
    }
    for (std::uint32_t r = 0; r + 1 < rows.size(); ++r)
        for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s) {
            // a and d lie on the upper row, b and c below them, which makes the triangles face
            // outwards. Rows given from bottom to top would turn them inwards.
            std::uint32_t a = base + r * stride + s, b = a + stride, c = b + 1, d = a + 1;
            triangle(m, a, b, c);
            triangle(m, a, c, d);
        }
}

// A flat disc at height y facing up (+y) or down.
void disc(Mesh& m, float radius, float y, bool up, int segments) {
    glm::vec3 n(0.f, up ? 1.f : -1.f, 0.f);
    // The disc has its own vertices even where its rim meets a side wall, because the two need
    // different normals for a sharp edge.
    auto centre = vertex(m, {0.f, y, 0.f}, n, {0.5f, 0.5f});
    auto first = std::uint32_t(m.positions.size());
    for (int s = 0; s <= segments; ++s) {
        float phi = 2.f * PI * float(s) / float(segments);
        float sx = s == segments ? 0.f : std::sin(phi), cz = s == segments ? 1.f : std::cos(phi);
        vertex(m, {radius * sx, y, radius * cz}, n, {0.5f + 0.5f * sx, 0.5f + 0.5f * cz});
    }
    for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s) {
        if (up) triangle(m, centre, first + s, first + s + 1);
        else triangle(m, centre, first + s + 1, first + s);
    }
}

// Half-sphere rows from the pole (top or bottom) to the equator, or back, shifted by `y`.
void sphere_rows(std::vector<Row>& rows, float radius, float y, int first, int last, int rings) {
    for (int r = first; r <= last; ++r) {
        // `rings` counts the bands of a whole sphere, so theta runs from 0 at the top to PI at the
        // bottom, whichever part is asked for. The poles are set by hand because sin(PI) in floats
        // is not quite 0, and triangle() would then keep slivers there.
        float theta = PI * float(r) / float(rings);
        float s = std::sin(theta), c = std::cos(theta);
        if (r == 0) s = 0.f, c = 1.f;
        if (r == rings) s = 0.f, c = -1.f;
        rows.push_back({radius * s, y + radius * c, s, c});
    }
}

}  // namespace

int Mesh::blend_shape_index(std::string_view shape_name) const {
    // With duplicate names the first shape wins.
    for (std::size_t i = 0; i < blend_shapes.size(); ++i)
        if (blend_shapes[i].name == shape_name) return int(i);
    return -1;
}

void Mesh::add_inflate_shape(std::string shape_name, float distance) {
    BlendShape s;
    s.name = std::move(shape_name);
    s.position_deltas.reserve(positions.size());
    // Each vertex moves along its own normal, so vertices that share a place but face different
    // ways, as at a box's corner, move apart. The deltas cover the vertices present now;
    // append_mesh pads them for later ones.
    for (std::size_t i = 0; i < positions.size(); ++i)
        s.position_deltas.push_back(i < normals.size() ? normals[i] * distance : glm::vec3(0.f));
    blend_shapes.push_back(std::move(s));
}

std::pair<glm::vec3, glm::vec3> Mesh::bounds() const {
    if (positions.empty()) return {glm::vec3(0.f), glm::vec3(0.f)};
    glm::vec3 lo = positions.front(), hi = positions.front();
    for (auto& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi};
}

void append_mesh(Mesh& dst, const Mesh& src, const glm::mat4& transform, int bone) {
    const auto base = std::uint32_t(dst.positions.size());
    // The inverse transpose keeps normals perpendicular to surfaces under uneven scale: stretching
    // x by 2 turns the direction (1, 1, 0) into (0.5, 1, 0), before normalising. The transform
    // must be invertible, so no axis may be scaled to 0.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    const bool skin = bone >= 0 || src.skinned() || dst.skinned();
    // Once either part is skinned, every vertex needs a bone entry, so those already in dst are
    // bound fully to bone 0.
    if (skin && !dst.skinned()) {
        dst.bone_indices.assign(dst.positions.size(), glm::ivec4(0));
        dst.bone_weights.assign(dst.positions.size(), glm::vec4(1.f, 0.f, 0.f, 0.f));
    }
    for (std::size_t i = 0; i < src.positions.size(); ++i) {
        dst.positions.push_back(glm::vec3(transform * glm::vec4(src.positions[i], 1.f)));
        glm::vec3 n = i < src.normals.size() ? src.normals[i] : glm::vec3(0.f, 1.f, 0.f);
        dst.normals.push_back(glm::normalize(normal_matrix * n));
        dst.uvs.push_back(i < src.uvs.size() ? src.uvs[i] : glm::vec2(0.f));
        if (!skin) continue;
        // A given bone overrides src's own skinning. Otherwise src's indices are copied unchanged,
        // so both meshes must number their bones alike.
        if (bone >= 0) {
            dst.bone_indices.emplace_back(bone, 0, 0, 0);
            dst.bone_weights.emplace_back(1.f, 0.f, 0.f, 0.f);
        } else if (src.skinned()) {
            dst.bone_indices.push_back(src.bone_indices[i]);
            dst.bone_weights.push_back(src.bone_weights[i]);
        } else {
            dst.bone_indices.emplace_back(0);
            dst.bone_weights.emplace_back(1.f, 0.f, 0.f, 0.f);
        }
    }
    for (auto idx : src.indices) dst.indices.push_back(base + idx);
    // Only dst's shapes are kept, and the appended vertices stay still in them. An empty
    // normal_deltas is left empty.
    for (auto& shape : dst.blend_shapes) {
        shape.position_deltas.resize(dst.positions.size(), glm::vec3(0.f));
        if (!shape.normal_deltas.empty()) shape.normal_deltas.resize(dst.positions.size(), glm::vec3(0.f));
    }
}

Mesh make_box(glm::vec3 size) {
    Mesh m;
    m.name = "box";
    glm::vec3 h = size * 0.5f;
    glm::vec3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
    // Each face has four vertices of its own so that its normal stays flat, 24 in all. The order
    // of the last two arguments makes their cross product point outwards.
    quad(m, x, {1, 0, 0}, y, z);
    quad(m, -x, {-1, 0, 0}, z, y);
    quad(m, y, {0, 1, 0}, z, x);
    quad(m, -y, {0, -1, 0}, x, z);
    quad(m, z, {0, 0, 1}, x, y);
    quad(m, -z, {0, 0, -1}, y, x);
    return m;
}

Mesh make_sphere(float radius, int segments, int rings) {
    Mesh m;
    m.name = "sphere";
    rings = std::max(rings, 2);
    std::vector<Row> rows;
    sphere_rows(rows, radius, 0.f, 0, rings, rings);
    lathe(m, rows, std::max(segments, 3));
    return m;
}

Mesh make_cylinder(float radius, float height, int segments) {
    Mesh m;
    m.name = "cylinder";
    segments = std::max(segments, 3);
    float h = height * 0.5f;
    lathe(m, {{radius, h, 1.f, 0.f}, {radius, -h, 1.f, 0.f}}, segments);
    disc(m, radius, h, true, segments);
    disc(m, radius, -h, false, segments);
    return m;
}

Mesh make_capsule(float radius, float height, int segments, int rings) {
    Mesh m;
    m.name = "capsule";
    rings = std::max(rings / 2 * 2, 2);  // an equator row is needed
    // `height` includes both caps: height 2 and radius 0.5 give half = 0.5 and a top pole at y =
    // 1. When height is no more than twice the radius, half is 0, the two equator rows coincide,
    // triangle() drops the band between them and a sphere remains.
    float half = std::max(height * 0.5f - radius, 0.f);
    std::vector<Row> rows;
    sphere_rows(rows, radius, half, 0, rings / 2, rings);
    sphere_rows(rows, radius, -half, rings / 2, rings, rings);
    lathe(m, rows, std::max(segments, 3));
    return m;
}

Mesh make_cone(float radius, float height, int segments) {
    Mesh m;
    m.name = "cone";
    segments = std::max(segments, 3);
    float h = height * 0.5f;
    // The side's normal leans up by the slope.
    glm::vec2 n = glm::normalize(glm::vec2(height, radius));
    lathe(m, {{0.f, h, n.x, n.y}, {radius, -h, n.x, n.y}}, segments);
    disc(m, radius, -h, false, segments);
    return m;
}

Mesh make_torus(float major_radius, float minor_radius, int segments, int sides) {
    Mesh m;
    m.name = "torus";
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    for (int i = 0; i <= segments; ++i) {
        float phi = 2.f * PI * float(i) / float(segments);
        // The last ring and the last side reuse the exact values of the first, closing both seams
        // without a gap, while their uvs reach 1.
        glm::vec3 e = i == segments ? glm::vec3(0, 0, 1) : glm::vec3(std::sin(phi), 0.f, std::cos(phi));
        for (int j = 0; j <= sides; ++j) {
            float psi = 2.f * PI * float(j) / float(sides);
            float c = j == sides ? 1.f : std::cos(psi), s = j == sides ? 0.f : std::sin(psi);
            glm::vec3 n = e * c + glm::vec3(0.f, s, 0.f);
            vertex(m, e * major_radius + n * minor_radius, n, {float(i) / float(segments), float(j) / float(sides)});
        }
    }
    const auto stride = std::uint32_t(sides + 1);
    for (std::uint32_t i = 0; i < std::uint32_t(segments); ++i)
        for (std::uint32_t j = 0; j < std::uint32_t(sides); ++j) {
            std::uint32_t a = i * stride + j, b = a + stride, c = b + 1, d = a + 1;
            triangle(m, a, b, c);
            triangle(m, a, c, d);
        }
    return m;
}

Mesh make_plane(float width, float depth) {
    Mesh m;
    m.name = "plane";
    // u runs along z and v along x because z × x is +y; swapped, the plane would face down.
    quad(m, glm::vec3(0.f), {0, 1, 0}, {0, 0, depth * 0.5f}, {width * 0.5f, 0, 0});
    return m;
}

}  // namespace engine
