#pragma once
// Triangle meshes: positions, normals, texture coordinates and indices, plus optional blend shapes.
//
// Winding: a front face is counter-clockwise as seen from outside on screen. World axes are x right,
// y up, z forward (left-handed).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Asset.h"

namespace engine {

// One morph target: per-vertex offsets added to the base shape, scaled by the shape's weight.
struct BlendShape {
    std::string name;
    std::vector<glm::vec3> positionDeltas;  // one per vertex
    std::vector<glm::vec3> normalDeltas;    // empty, or one per vertex
};

// Blend-shape weights are percentages: 100 applies a shape's deltas in full, 0 not at all.
inline constexpr float kFullBlendShapeWeight = 100.0f;

class Mesh : public Asset {
public:
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;  // one per vertex
    std::vector<glm::vec2> uvs;      // one per vertex
    std::vector<uint32_t> indices;   // three per triangle
    std::vector<BlendShape> blendShapes;

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    int blendShapeCount() const { return static_cast<int>(blendShapes.size()); }
    // Index of the shape of that name, or -1.
    int blendShapeIndex(const std::string& shapeName) const;

    // Empty when the mesh is well formed; otherwise says what is wrong (array sizes, index range).
    std::string validate() const;

    // Base shape with `weights` (percent, by shape index; missing entries count as 0) applied.
    void applyBlendShapes(const std::vector<float>& weights, std::vector<glm::vec3>& outPositions,
                          std::vector<glm::vec3>& outNormals) const;
};

using MeshPtr = std::shared_ptr<Mesh>;

// Built-in shapes, all centred on the origin with unit size unless said otherwise.
MeshPtr makeBox();                                      // 1 x 1 x 1 cube, 24 vertices
MeshPtr makePlane(int subdivisions = 10);               // 10 x 10 ground plane in x/z, facing +y
MeshPtr makeQuad();                                     // 1 x 1 in x/y, facing -z (towards a default camera)
MeshPtr makeCylinder(int segments = 24);                // radius 0.5, height 2 along y, with caps
MeshPtr makeSphere(int segments = 24, int rings = 16);  // radius 0.5

// One shared copy per process of each built-in shape, by name: "Box", "Plane", "Quad", "Cylinder",
// "Sphere"; null for any other name. Objects that use these share one mesh and so batch together.
MeshPtr builtInMesh(const std::string& name);

}  // namespace engine
