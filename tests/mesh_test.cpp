// Meshes and cameras without a GPU: the primitives' shape and winding (the renderer culls by
// it), normals, bounds, own copies, scene-file primitives and the camera's space mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/mesh_shapes.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

struct PrimitiveCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    Vec3 expectedSize;
    bool convex;  // every face looks away from the centre
};

const PrimitiveCase kPrimitives[] = {
    {"box", [] { return Primitives::box({2, 1, 4}); }, {2, 1, 4}, true},
    {"sphere", [] { return Primitives::sphere(0.5f, 12); }, {1, 1, 1}, true},
    {"cylinder", [] { return Primitives::cylinder(0.5f, 2.0f, 12); }, {1, 2, 1}, true},
    {"capsule", [] { return Primitives::capsule(0.5f, 2.0f, 12); }, {1, 2, 1}, true},
    {"wedge", [] { return Primitives::wedge({3, 2, 6}); }, {3, 2, 6}, true},
    {"plane", [] { return Primitives::plane({10, 20}, 4); }, {10, 0, 20}, false},
    {"torus", [] { return Primitives::torus(0.5f, 0.15f, 16, 8); }, {0.3f, 1.3f, 1.3f}, false},
    {"scaled sphere", [] { return Primitives::make("sphere", {2, 1, 3}); }, {2, 1, 3}, true},
    {"scene torus", [] { return Primitives::make("torus", {0.4f, 1.2f, 1.2f}); }, {0.4f, 1.2f, 1.2f}, false},
};

Vec3 faceNormal(const Mesh& m, size_t t) {
    const Vec3& a = m.vertices[m.indices[t]];
    const Vec3& b = m.vertices[m.indices[t + 1]];
    const Vec3& c = m.vertices[m.indices[t + 2]];
    return glm::cross(b - a, c - a);
}

// Each triangle's winding agrees with its vertices' normals (the renderer culls by it), and
// for a convex solid looks away from `inside`; normals are unit length.
void expectFacingOut(const Mesh& m, bool convex, Vec3 inside) {
    int wrongWay = 0, normalsAgainstFace = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 n = faceNormal(m, t);
        if (glm::length(n) < 1e-9f) continue;  // a pole's sliver
        Vec3 centroid = (m.vertices[m.indices[t]] + m.vertices[m.indices[t + 1]] + m.vertices[m.indices[t + 2]]) / 3.0f;
        if (convex && glm::dot(n, centroid - inside) <= 0.0f) ++wrongWay;
        Vec3 vn = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
        if (glm::dot(n, vn) <= 0.0f) ++normalsAgainstFace;
    }
    EXPECT_EQ(wrongWay, 0) << "triangles facing inwards would be culled from outside";
    EXPECT_EQ(normalsAgainstFace, 0);
    for (const Vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f);
}

TEST(Primitives, ShapeWindingAndNormals) {
    for (const auto& pc : kPrimitives) {
        SCOPED_TRACE(pc.name);
        auto m = pc.make();
        ASSERT_TRUE(m);
        ASSERT_FALSE(m->indices.empty());
        ASSERT_EQ(m->indices.size() % 3, 0u);
        ASSERT_EQ(m->normals.size(), m->vertices.size());
        ASSERT_EQ(m->uvs.size(), m->vertices.size());
        for (unsigned i : m->indices) ASSERT_LT(i, m->vertices.size());

        // Centred, and exactly the size asked for (within the facets of round shapes).
        Vec3 size = m->bounds.size();
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(size[k], pc.expectedSize[k], 0.05f * pc.expectedSize[k] + 1e-3f) << "axis " << k;
        EXPECT_NEAR(glm::length(m->bounds.center()), 0.0f, 0.02f);

        // A point inside the solid (the bounds' centre lies on the wedge's slope).
        Vec3 inside(0.0f);
        for (const Vec3& v : m->vertices) inside += v;
        inside /= static_cast<float>(m->vertices.size());
        expectFacingOut(*m, pc.convex, inside);
    }
}

TEST(Primitives, PlaneFacesUpAndWedgeRisesAlongZ) {
    auto p = Primitives::plane({4, 4}, 2);
    for (size_t t = 0; t < p->indices.size(); t += 3) EXPECT_GT(faceNormal(*p, t).y, 0.0f);

    // The ramp's top edge is at the back (+z), its low edge at the front on the ground.
    auto w = Primitives::wedge({2, 1, 4});
    float highestFront = -1e9f, highestBack = -1e9f;
    for (const Vec3& v : w->vertices) {
        if (v.z < -1.99f) highestFront = std::max(highestFront, v.y);
        if (v.z > 1.99f) highestBack = std::max(highestBack, v.y);
    }
    EXPECT_FLOAT_EQ(highestFront, -0.5f);
    EXPECT_FLOAT_EQ(highestBack, 0.5f);
}

TEST(Primitives, TorusIsATyreAroundX) {
    auto t = Primitives::torus(0.5f, 0.1f);
    for (const Vec3& v : t->vertices) {
        float ring = std::sqrt(v.y * v.y + v.z * v.z);
        EXPECT_NEAR(std::hypot(ring - 0.5f, v.x), 0.1f, 1e-4f);
    }
}

TEST(Primitives, ByNameAndMake) {
    for (const char* n : {"box", "sphere", "cylinder", "capsule", "plane", "wedge", "torus"}) {
        EXPECT_TRUE(Primitives::byName(n)) << n;
        EXPECT_TRUE(Primitives::make(n, {1, 2, 3})) << n;
    }
    EXPECT_FALSE(Primitives::byName("cube"));
    EXPECT_FALSE(Primitives::make("", {1, 1, 1}));
    // A mirroring size keeps the faces pointing out.
    auto m = Primitives::make("cylinder", {-1, 1, 1});
    for (size_t t = 0; t < m->indices.size(); t += 3) {
        Vec3 vn = m->normals[m->indices[t]];
        EXPECT_GT(glm::dot(faceNormal(*m, t), vn), -1e-6f);
    }
}

TEST(Mesh, RecalculateNormalsAndBounds) {
    Mesh m;
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds.size(), Vec3(0.0f));
    // One triangle in the xz plane wound to face up, one index out of range.
    m.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    m.indices = {0, 1, 2, 0, 1, 7};
    unsigned before = m.version;
    m.RecalculateNormals();
    EXPECT_GT(m.version, before);
    ASSERT_EQ(m.normals.size(), 3u);
    for (const Vec3& n : m.normals) EXPECT_NEAR(glm::distance(n, kUp), 0.0f, 1e-6f);
    m.vertices.push_back({-2, 5, 1});
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds.min, Vec3(-2, 0, 0));
    EXPECT_EQ(m.bounds.max, Vec3(1, 5, 1));
}

TEST(Mesh, CopiesAreNewMeshes) {
    Mesh a;
    Mesh b = a;
    EXPECT_NE(a.id.value(), b.id.value());
    Mesh c;
    std::uint64_t cid = c.id.value();
    c = a;
    EXPECT_EQ(c.id.value(), cid);
}

// ---- shapes scene files describe by numbers -------------------------------------------------

struct ShapeCase {
    const char* what;
    const char* name;
    Vec3 size;
    Shapes::Params params;
    Vec3 min, max;  // the bounds it must fill
    bool convex;
};

const ShapeCase kShapes[] = {
    // A tank seen from the side: a five-cornered outline, rounded at its sides.
    {"extrude", "extrude", {0.4f, 1, 1}, {{{-0.25f, 0}, {0.25f, 0}, {0.3f, 0.15f}, {0.1f, 0.25f}, {-0.25f, 0.2f}}, 0, 0, 0.05f},
     {-0.2f, 0, -0.25f}, {0.2f, 0.25f, 0.3f}, true},
    // An L-shaped (concave) outline given clockwise, scaled by size.y and size.z.
    {"concave extrude", "extrude", {1, 2, 2}, {{{0, 0}, {0, 1}, {0.3f, 1}, {0.3f, 0.3f}, {1, 0.3f}, {1, 0}}, 0, 0, 0},
     {-0.5f, 0, 0}, {0.5f, 2, 2}, false},
    // A barrel: a bulging profile with closed ends, 12 steps round.
    {"lathe", "lathe", {1, 1, 1}, {{{0.3f, 0}, {0.33f, 0.3f}, {0.34f, 0.5f}, {0.33f, 0.7f}, {0.3f, 1}}, 12, 0, 0},
     {-0.34f, 0, -0.34f}, {0.34f, 1, 0.34f}, true},
    // A helmet given top first: it closes at the crown and has an open rim below.
    {"lathe, top first", "lathe", {1, 1.2f, 1}, {{{0, 0.3f}, {0.12f, 0.27f}, {0.16f, 0.15f}, {0.15f, 0}}, 10, 0, 0},
     {-0.16f, 0, -0.16f}, {0.16f, 0.36f, 0.16f}, true},
    {"rock", "rock", {3, 1.5f, 2}, {{}, 2, 7, 0}, {-1.5f, -0.75f, -1}, {1.5f, 0.75f, 1}, false},
    {"leaf", "leaf", {0.5f, 0.6f, 2}, {{}, 6, 0, 0}, {-0.25f, -0.6f, 0}, {0.25f, 0, 2}, false},
    {"dented box", "box", {2, 1, 1}, {{}, 4, 0, 0}, {-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}, true},
};

TEST(Shapes, FillTheirBoundsAndFaceOut) {
    for (const auto& c : kShapes) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto m = Shapes::make(c.name, c.size, c.params, &why);
        ASSERT_TRUE(m) << why;
        ASSERT_FALSE(m->indices.empty());
        ASSERT_EQ(m->normals.size(), m->vertices.size());
        ASSERT_EQ(m->uvs.size(), m->vertices.size());
        for (unsigned i : m->indices) ASSERT_LT(i, m->vertices.size());
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m->bounds.min[k], c.min[k], 0.02f + 0.03f * std::abs(c.min[k])) << "axis " << k;
            EXPECT_NEAR(m->bounds.max[k], c.max[k], 0.02f + 0.03f * std::abs(c.max[k])) << "axis " << k;
        }
        expectFacingOut(*m, c.convex, m->bounds.center());
    }
}

TEST(Shapes, TheSameNumbersShareOneMeshAndBadOnesAreRefused) {
    Shapes::Params rock{{}, 2, 3, 0};
    auto a = Shapes::make("rock", {1, 1, 1}, rock);
    EXPECT_EQ(a, Shapes::make("rock", {1, 1, 1}, rock));
    Shapes::Params other = rock;
    other.seed = 4;
    auto b = Shapes::make("rock", {1, 1, 1}, other);
    EXPECT_NE(a, b);
    EXPECT_NE(a->vertices, b->vertices) << "another seed, another rock";
    EXPECT_FALSE(Shapes::isShape("box", {}));
    EXPECT_FALSE(Shapes::isShape("cube", {{}, 4, 0, 0}));
    struct Bad {
        const char* name;
        Shapes::Params p;
    } bad[] = {{"extrude", {{{0, 0}, {1, 0}}, 0, 0, 0}},
               {"extrude", {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 0, 0, 0}},  // a bow tie
               {"lathe", {{{0.5f, 0}}, 0, 0, 0}}};
    for (const auto& c : bad) {
        std::string why;
        EXPECT_FALSE(Shapes::make(c.name, {1, 1, 1}, c.p, &why)) << c.name;
        EXPECT_FALSE(why.empty());
    }
}

class Scenes : public ::testing::Test {
protected:
    FreshProcess fresh;
    Engine engine;
};

TEST_F(Scenes, MeshFilterFromSceneAndOwnCopy) {
    engine.registerSceneText("Meshes", R"({ "objects": [
        { "name": "A", "components": [ { "type": "MeshFilter", "primitive": "box", "size": [2, 1, 4] },
                                        { "type": "MeshRenderer", "color": [1, 0, 0, 1], "texture": "grid" } ] },
        { "name": "B", "components": [ { "type": "MeshFilter", "primitive": "box" } ] } ] })");
    ASSERT_TRUE(engine.openScene("Meshes"));
    auto* a = engine.findObject("A")->GetComponent<MeshFilter>();
    ASSERT_TRUE(a && a->current());
    EXPECT_EQ(a->current()->bounds.size(), Vec3(2, 1, 4));
    auto* look = engine.findObject("A")->GetComponent<MeshRenderer>();
    EXPECT_EQ(look->texture.name, "grid");
    EXPECT_EQ(look->color, Vec4(1, 0, 0, 1));

    // Two objects sharing one mesh: bending one copy leaves the other and the shared one alone.
    auto* b = engine.findObject("B")->GetComponent<MeshFilter>();
    a->sharedMesh = b->sharedMesh;
    const Mesh* shared = b->current();
    Mesh& own = a->mesh();
    EXPECT_NE(&own, shared);
    EXPECT_EQ(a->current(), &own);
    EXPECT_NE(own.id.value(), shared->id.value());
    Vec3 original = shared->vertices[0];
    own.vertices[0] += Vec3(0, -0.3f, 0);
    own.touch();
    EXPECT_EQ(shared->vertices[0], original);
    EXPECT_EQ(&a->mesh(), &own);  // made once
}

TEST_F(Scenes, ShapesFromTheSceneFileAndTheirFaults) {
    log::Capture cap;
    engine.registerSceneText("Shapes", R"({ "objects": [
        { "name": "Tank", "components": [ { "type": "MeshFilter", "primitive": "extrude", "size": [0.3, 1, 1],
            "points": [[-0.2, 0], [0.2, 0], [0.1, 0.2]], "bevel": 0.04 } ] },
        { "name": "Tank2", "components": [ { "type": "MeshFilter", "primitive": "extrude", "size": [0.3, 1, 1],
            "points": [[-0.2, 0], [0.2, 0], [0.1, 0.2]], "bevel": 0.04 } ] },
        { "name": "Flat", "components": [ { "type": "MeshFilter", "primitive": "extrude", "points": [[0, 0], [1, 0]] } ] } ] })");
    ASSERT_TRUE(engine.openScene("Shapes"));
    const Mesh* tank = engine.findObject("Tank")->GetComponent<MeshFilter>()->current();
    ASSERT_TRUE(tank);
    EXPECT_NEAR(tank->bounds.size().z, 0.4f, 1e-4f);
    EXPECT_EQ(tank, engine.findObject("Tank2")->GetComponent<MeshFilter>()->current()) << "one shape, one mesh";
    EXPECT_EQ(engine.findObject("Flat")->GetComponent<MeshFilter>()->current(), nullptr);
    EXPECT_TRUE(cap.contains("MeshFilter on Flat: an extrude needs an outline of three or more points around an area"));
}

// Every shipped scene's models build: a generator's outline that crosses itself, or a shape
// the engine does not know, would leave an invisible part with only a log line to show.
TEST(SceneModels, EveryMeshInEveryGeneratedSceneBuilds) {
    int scenes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RAMPRIDER_SOURCE_DIR "/scenes")) {
        if (entry.path().extension() != ".json" || entry.path().stem().string().front() == '_') continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++scenes;
        FreshProcess fresh;
        log::Capture cap;
        Engine engine;
        ASSERT_TRUE(engine.openScene(entry.path().stem().string()));
        for (const auto& line : cap.lines()) EXPECT_EQ(line.rfind("MeshFilter on", 0), std::string::npos) << line;
        int missing = 0;
        engine.forEachObject([&](GameObject& o) {
            if (auto* f = o.GetComponent<MeshFilter>(); f && !f->primitive.empty() && !f->current()) ++missing;
        });
        EXPECT_EQ(missing, 0);
    }
    EXPECT_GE(scenes, 20);
}

TEST_F(Scenes, UnknownPrimitiveIsLoggedAndDrawsNothing) {
    log::Capture cap;
    engine.registerSceneText("Bad", R"({ "objects": [
        { "name": "Thing", "components": [ { "type": "MeshFilter", "primitive": "cube" } ] } ] })");
    ASSERT_TRUE(engine.openScene("Bad"));
    EXPECT_EQ(engine.findObject("Thing")->GetComponent<MeshFilter>()->current(), nullptr);
    EXPECT_TRUE(cap.contains("MeshFilter on Thing: unknown primitive \"cube\""));
}

TEST_F(Scenes, CameraMapsGameSpaceOntoTheScreen) {
    engine.registerSceneText("Cams", R"({ "objects": [
        { "name": "Side", "tag": "MainCamera", "active": false, "components": [ { "type": "Camera" } ] },
        { "name": "Eye", "tag": "MainCamera", "position": [0, 2, -10],
          "components": [ { "type": "Camera", "fieldOfView": 60, "near": 0.5, "far": 100 } ] } ] })");
    ASSERT_TRUE(engine.openScene("Cams"));
    // The inactive camera tagged MainCamera is not the main one.
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->go().name(), "Eye");
    EXPECT_FLOAT_EQ(cam->nearClip, 0.5f);

    const int W = 1280, H = 720;
    Vec3 centre = cam->worldToScreenPoint({0, 2, 0}, W, H);
    EXPECT_NEAR(centre.x, W / 2.0f, 0.5f);
    EXPECT_NEAR(centre.y, H / 2.0f, 0.5f);
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    // +x is right on screen, +y is up (smaller pixel y).
    EXPECT_GT(cam->worldToScreenPoint({3, 2, 0}, W, H).x, W / 2.0f + 10);
    EXPECT_LT(cam->worldToScreenPoint({0, 5, 0}, W, H).y, H / 2.0f - 10);
    EXPECT_LT(cam->worldToScreenPoint({0, 2, -20}, W, H).z, 0.0f);  // behind

    // Inside the clip range the depth is within [-1, 1]; turning the camera turns the view.
    Vec4 clip = cam->projectionMatrix(16.0f / 9.0f) * cam->viewMatrix() * Vec4(0, 2, 0, 1);
    EXPECT_GT(clip.z / clip.w, -1.0f);
    EXPECT_LT(clip.z / clip.w, 1.0f);
    cam->go().setEulerAngles({0, 90, 0});  // now facing +x
    EXPECT_NEAR(cam->worldToScreenPoint({10, 2, -10}, W, H).x, W / 2.0f, 0.5f);
}

}  // namespace
