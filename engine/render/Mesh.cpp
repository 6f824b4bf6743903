/*
 * Checks and deforms triangle meshes and generates the built-in shapes. The box and quad are
 * assembled from addFace(), while the plane and sphere lay out a vertex grid and let
 * addGridIndices() join it; the cylinder writes its own indices. The generators keep one winding,
 * counter-clockwise seen from outside in left-handed axes, so a change to vertex order must be
 * matched in the indices. builtInMesh() builds each shape once with its default detail and hands
 * out shared pointers.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <numbers>

namespace engine {

// When two shapes have the same name, the first one is found.
int Mesh::blendShapeIndex(const std::string& shapeName) const {
    for (size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i].name == shapeName) return static_cast<int>(i);
    return -1;
}

// Reports only the first problem found. A mesh with no vertices and no indices passes.
std::string Mesh::validate() const {
    const size_t n = positions.size();
    if (normals.size() != n) return "mesh '" + name + "': normals count differs from positions count";
    if (uvs.size() != n) return "mesh '" + name + "': uvs count differs from positions count";
    if (indices.size() % 3 != 0) return "mesh '" + name + "': index count is not a multiple of 3";
    for (uint32_t i : indices)
        if (i >= n) return "mesh '" + name + "': index " + std::to_string(i) + " is out of range";
    for (const BlendShape& s : blendShapes) {
        if (s.positionDeltas.size() != n)
            return "mesh '" + name + "': blend shape '" + s.name + "' has a wrong number of position deltas";
        if (!s.normalDeltas.empty() && s.normalDeltas.size() != n)
            return "mesh '" + name + "': blend shape '" + s.name + "' has a wrong number of normal deltas";
    }
    return {};
}

void Mesh::applyBlendShapes(const std::vector<float>& weights, std::vector<glm::vec3>& outPositions,
                            std::vector<glm::vec3>& outNormals) const {
    // Starts from the base shape on each call, so weights from earlier calls do not add up.
    outPositions = positions;
    outNormals = normals;
    bool normalsChanged = false;
    // Weights beyond the last shape are ignored, and shapes beyond the last weight stay unapplied.
    const size_t shapes = std::min(weights.size(), blendShapes.size());
    for (size_t s = 0; s < shapes; ++s) {
        // A weight of 25 gives w = 0.25, so a delta of (0, 2, 0) moves the vertex by 0.5. Nothing
        // is clamped: 150 overshoots the shape and a negative weight pushes the other way.
        const float w = weights[s] / kFullBlendShapeWeight;
        if (w == 0.0f) continue;
        const BlendShape& shape = blendShapes[s];
        for (size_t v = 0; v < outPositions.size() && v < shape.positionDeltas.size(); ++v)
            outPositions[v] += shape.positionDeltas[v] * w;
        // A shape without normal deltas moves the positions but leaves the normals as they are.
        if (shape.normalDeltas.size() == outNormals.size()) {
            for (size_t v = 0; v < outNormals.size(); ++v) outNormals[v] += shape.normalDeltas[v] * w;
            normalsChanged = true;
        }
    }
    // Summed deltas change the length of normals, so they are rescaled once after all shapes; a
    // zero-length one is left alone, since dividing by 0 would give NaN.
    if (normalsChanged)
        for (glm::vec3& nrm : outNormals) {
            const float len = glm::length(nrm);
            if (len > 0.0f) nrm /= len;
        }
}

namespace {

// Appends one flat quad: `centre` of the face, `right` and `up` half-extents as seen from outside.
void addFace(Mesh& m, glm::vec3 centre, glm::vec3 right, glm::vec3 up) {
    const glm::vec3 normal = glm::normalize(glm::cross(up, right));  // left-handed: outward
    // Taken before the corners are added, so it is the index of the first of them.
    const auto base = static_cast<uint32_t>(m.positions.size());
    const glm::vec3 corners[4] = {centre - right - up, centre + right - up, centre + right + up, centre - right + up};
    const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        m.positions.push_back(corners[i]);
        m.normals.push_back(normal);
        m.uvs.push_back(uv[i]);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Two triangles per cell of a grid of (columns + 1) x (rows + 1) vertices laid out row by row, with u
// growing along a row and v from row to row.
void addGridIndices(Mesh& m, int columns, int rows) {
    const auto row = static_cast<uint32_t>(columns + 1);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const uint32_t a = static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
            const uint32_t b = a + 1, c = a + row + 1, d = a + row;
            for (uint32_t k : {a, b, c, a, c, d}) m.indices.push_back(k);
        }
}

}  // namespace

MeshPtr makeBox() {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    const float h = 0.5f;
    addFace(*m, {0, 0, -h}, {h, 0, 0}, {0, h, 0});   // back (-z), seen from a camera behind the box
    addFace(*m, {0, 0, h}, {-h, 0, 0}, {0, h, 0});   // front (+z)
    addFace(*m, {h, 0, 0}, {0, 0, h}, {0, h, 0});    // right (+x)
    addFace(*m, {-h, 0, 0}, {0, 0, -h}, {0, h, 0});  // left (-x)
    addFace(*m, {0, h, 0}, {h, 0, 0}, {0, 0, h});    // top (+y)
    addFace(*m, {0, -h, 0}, {h, 0, 0}, {0, 0, -h});  // bottom (-y)
    return m;
}

MeshPtr makePlane(int subdivisions) {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    // Zero or negative values fall back to a single cell. With n = 10 there are 121 vertices and
    // 200 triangles, each cell 1 unit wide.
    const int n = std::max(1, subdivisions);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float u = static_cast<float>(i) / n, v = static_cast<float>(j) / n;
            m->positions.push_back({(u - 0.5f) * 10.0f, 0.0f, (v - 0.5f) * 10.0f});
            m->normals.push_back({0, 1, 0});
            m->uvs.push_back({u, v});
        }
    addGridIndices(*m, n, n);
    return m;
}

MeshPtr makeQuad() {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    addFace(*m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
    return m;
}

MeshPtr makeCylinder(int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    const int n = std::max(3, segments);
    const float r = 0.5f, h = 1.0f;
    const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
    // Side: the angle turns from +x towards +z, which keeps the outside counter-clockwise on screen.
    for (int i = 0; i <= n; ++i) {
        // The loop runs to i = n, so the last pair repeats the first pair's place with u = 1.
        // Without it the closing segment would run the texture backwards from nearly 1 to 0.
        const float a = step * static_cast<float>(i);
        const glm::vec3 dir{std::cos(a), 0.0f, std::sin(a)};
        const float u = static_cast<float>(i) / n;
        m->positions.push_back(dir * r + glm::vec3(0, -h, 0));
        m->normals.push_back(dir);
        m->uvs.push_back({u, 0.0f});
        m->positions.push_back(dir * r + glm::vec3(0, h, 0));
        m->normals.push_back(dir);
        m->uvs.push_back({u, 1.0f});
    }
    for (int i = 0; i < n; ++i) {
        // Vertices come in bottom and top pairs: b and b + 1 belong to this angle, b + 2 and b + 3
        // to the next. Segment 1 has b = 2 and triangles 2, 4, 5 and 2, 5, 3.
        const auto b = static_cast<uint32_t>(i * 2);
        for (uint32_t k : {b, b + 2, b + 3, b, b + 3, b + 1}) m->indices.push_back(k);
    }
    // Caps: a centre vertex and a ring each.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? h : -h;
        const glm::vec3 normal{0, cap == 0 ? 1.0f : -1.0f, 0};
        // The caps repeat the rim positions because their normals point along y while the side's
        // point outward. For 24 segments the side uses vertices 0 to 49, so the top centre is 50
        // and the bottom centre 76.
        const auto centre = static_cast<uint32_t>(m->positions.size());
        m->positions.push_back({0, y, 0});
        m->normals.push_back(normal);
        m->uvs.push_back({0.5f, 0.5f});
        for (int i = 0; i <= n; ++i) {
            const float a = step * static_cast<float>(i);
            const float x = std::cos(a), z = std::sin(a);
            m->positions.push_back({x * r, y, z * r});
            m->normals.push_back(normal);
            m->uvs.push_back({0.5f + x * 0.5f, 0.5f + z * 0.5f});
        }
        for (int i = 0; i < n; ++i) {
            const uint32_t a = centre + 1 + static_cast<uint32_t>(i), b = a + 1;
            // The ring's angle runs counter-clockwise seen from above but clockwise from below, so
            // the bottom cap swaps a and b.
            if (cap == 0) {
                for (uint32_t k : {centre, a, b}) m->indices.push_back(k);
            } else {
                for (uint32_t k : {centre, b, a}) m->indices.push_back(k);
            }
        }
    }
    return m;
}

MeshPtr makeSphere(int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    // Three segments and two rings are the least that enclose a volume; the defaults give 425
    // vertices and 768 triangles.
    const int ns = std::max(3, segments), nr = std::max(2, rings);
    const float pi = std::numbers::pi_v<float>;
    for (int j = 0; j <= nr; ++j) {
        const float v = static_cast<float>(j) / nr;
        const float polar = v * pi;  // 0 at the bottom pole, pi at the top
        const float y = -std::cos(polar), ring = std::sin(polar);
        for (int i = 0; i <= ns; ++i) {
            const float u = static_cast<float>(i) / ns;
            const float a = u * 2.0f * pi;
            // dir has unit length, so it serves as the normal unchanged and, halved, as the
            // position. In the pole rows all vertices practically coincide, which leaves one of
            // the two triangles in each adjoining cell without area.
            const glm::vec3 dir{std::cos(a) * ring, y, std::sin(a) * ring};
            m->positions.push_back(dir * 0.5f);
            m->normals.push_back(dir);
            m->uvs.push_back({u, v});
        }
    }
    addGridIndices(*m, ns, nr);
    return m;
}

MeshPtr builtInMesh(const std::string& name) {
    // Built on the first call and kept until the process ends. The pointers are to non-const
    // meshes, so editing a returned mesh changes it for everyone who uses that shape.
    static const std::vector<std::pair<std::string, MeshPtr>> meshes = {{"Box", makeBox()},
                                                                        {"Plane", makePlane()},
                                                                        {"Quad", makeQuad()},
                                                                        {"Cylinder", makeCylinder()},
                                                                        {"Sphere", makeSphere()}};
    for (const auto& [n, m] : meshes)
        if (n == name) return m;
    return nullptr;
}

}  // namespace engine
