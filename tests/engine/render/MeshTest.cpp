/*
 * Checks the built-in meshes and the operations on mesh data, all on the CPU. Every built-in shape
 * goes through the same table-driven test of validity and winding, and their sizes are measured
 * from the positions. Other tests damage a fresh quad in one way at a time to see that validation
 * names the fault, blend shapes by percentage weights, and confirm that a copied mesh gets an
 * identity of its own.
 */
#include <gtest/gtest.h>

#include "engine/render/Mesh.h"

namespace engine {
namespace {

struct BuiltIn {
    const char* name;
    // A plain function pointer is enough, since lambdas without captures convert to one.
    MeshPtr (*make)();
};

const BuiltIn kBuiltIns[] = {
    {"box", [] { return makeBox(); }},       {"plane", [] { return makePlane(); }},
    {"quad", [] { return makeQuad(); }},     {"cylinder", [] { return makeCylinder(); }},
    {"sphere", [] { return makeSphere(); }},
};

// In this left-handed world a front face is counter-clockwise on screen, which makes the plain cross
// product of its edges point into the shape: against the vertex normals.
TEST(MeshTest, BuiltInMeshesAreValidAndFaceOutward) {
    for (const BuiltIn& b : kBuiltIns) {
        SCOPED_TRACE(b.name);
        MeshPtr m = b.make();
        EXPECT_EQ(m->validate(), "");
        ASSERT_GT(m->triangleCount(), 0u);
        for (size_t t = 0; t < m->triangleCount(); ++t) {
            const uint32_t i0 = m->indices[t * 3], i1 = m->indices[t * 3 + 1], i2 = m->indices[t * 3 + 2];
            const glm::vec3 cross = glm::cross(m->positions[i1] - m->positions[i0], m->positions[i2] - m->positions[i0]);
            // A triangle without area has no direction, and its dot product of about 0 would fail
            // the strict comparison below.
            if (glm::length(cross) < 1e-7f) continue;  // degenerate sliver at a sphere's pole
            // The sum is not normalised because only the sign of the dot product matters.
            const glm::vec3 normal = m->normals[i0] + m->normals[i1] + m->normals[i2];
            ASSERT_LT(glm::dot(cross, normal), 0.0f) << "triangle " << t << " faces inward";
        }
    }
}

TEST(MeshTest, BuiltInSizes) {
    auto extent = [](const Mesh& m) {
        // The bounds start inside out, so the first position replaces both.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const glm::vec3& p : m.positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return hi - lo;
    };
    EXPECT_EQ(extent(*makeBox()), glm::vec3(1, 1, 1));
    EXPECT_EQ(extent(*makePlane()), glm::vec3(10, 0, 10));
    EXPECT_EQ(extent(*makeQuad()), glm::vec3(1, 1, 0));
    // Round shapes get their points from rounded arithmetic, so they are compared with a
    // tolerance, while the flat ones must match exactly.
    const glm::vec3 cyl = extent(*makeCylinder());
    EXPECT_NEAR(cyl.x, 1.0f, 1e-5f);
    EXPECT_NEAR(cyl.y, 2.0f, 1e-5f);
    EXPECT_NEAR(extent(*makeSphere()).y, 1.0f, 1e-5f);
}

TEST(MeshTest, ValidateNamesTheFault) {
    struct Case {
        const char* what;
        // Applied to a new quad for each case, so one fault never hides another.
        void (*breakIt)(Mesh&);
        const char* expected;
    };
    const Case cases[] = {
        {"normals", [](Mesh& m) { m.normals.pop_back(); }, "normals count"},
        {"uvs", [](Mesh& m) { m.uvs.push_back({}); }, "uvs count"},
        {"index count", [](Mesh& m) { m.indices.pop_back(); }, "multiple of 3"},
        {"index range", [](Mesh& m) { m.indices[0] = 99; }, "index 99 is out of range"},
        {"shape deltas",
         [](Mesh& m) {
             // One delta for a mesh with several vertices. The empty normal deltas are allowed, so
             // only the position count is wrong.
             m.blendShapes.push_back({"bulge", {glm::vec3(0)}, {}});
         },
         "blend shape 'bulge' has a wrong number of position deltas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshPtr m = makeQuad();
        c.breakIt(*m);
        const std::string problem = m->validate();
        EXPECT_NE(problem.find("mesh 'Quad'"), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
    }
}

TEST(MeshTest, BlendShapeWeightsArePercent) {
    MeshPtr m = makeQuad();
    BlendShape up{"up", std::vector<glm::vec3>(m->vertexCount(), glm::vec3(0, 2, 0)), {}};
    BlendShape right{"right", std::vector<glm::vec3>(m->vertexCount(), glm::vec3(1, 0, 0)), {}};
    m->blendShapes = {up, right};
    ASSERT_EQ(m->validate(), "");
    EXPECT_EQ(m->blendShapeIndex("right"), 1);
    EXPECT_EQ(m->blendShapeIndex("missing"), -1);

    std::vector<glm::vec3> p, n;
    // 50 percent of the offset (0, 2, 0) moves each vertex up by 1.
    m->applyBlendShapes({50.0f}, p, n);  // missing weight for shape 1 counts as 0
    EXPECT_EQ(p[0], m->positions[0] + glm::vec3(0, 1, 0));
    // Shapes add up: 2 upwards from the first and 1 to the right from the second.
    m->applyBlendShapes({100.0f, 100.0f}, p, n);
    EXPECT_EQ(p[2], m->positions[2] + glm::vec3(1, 2, 0));
    // Without weights the outputs return to the base mesh, which also shows that results of the
    // previous call are overwritten and not added to.
    m->applyBlendShapes({}, p, n);
    EXPECT_EQ(p, m->positions);
    EXPECT_EQ(n, m->normals);
}

TEST(MeshTest, CopiesAreDistinctAssets) {
    MeshPtr a = makeBox();
    Mesh b = *a;
    // Copying must hand out a new id, or two meshes with different contents could be taken for
    // one.
    EXPECT_NE(a->id(), b.id());
    const uint64_t v = b.version();
    b.markChanged();
    EXPECT_GT(b.version(), v);
}

}  // namespace
}  // namespace engine
