// Mesh damage: the falloff, the force limits, the push direction and which contacts dent.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/physics.h"
#include "play/mesh_damage.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

std::shared_ptr<Mesh> meshOf(std::vector<Vec3> vertices) {
    auto m = std::make_shared<Mesh>();
    m->vertices = std::move(vertices);
    m->RecalculateBounds();
    return m;
}

void expectNear(Vec3 got, Vec3 want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

struct DamageFixture : ::testing::Test {
    FreshProcess fresh;
    Engine engine;
    GameObject* crate = nullptr;
    MeshFilter* filter = nullptr;
    MeshDamage* damage = nullptr;

    // A crate at the origin with one mesh of the given vertices, past its first frame.
    void make(std::vector<Vec3> vertices, Vec3 scale = Vec3(1.0f), Vec3 euler = Vec3(0.0f), float dir = 0.0f) {
        crate = engine.createObject("Crate");
        crate->setLocalScale(scale);
        crate->setEulerAngles(euler);
        filter = crate->AddComponent<MeshFilter>();
        filter->sharedMesh = meshOf(std::move(vertices));
        damage = crate->AddComponent<MeshDamage>();
        damage->impactDirManipulator = dir;
        engine.setTimeScale(0.0f);  // no physics steps: the tests make the contacts
        engine.runFrame();
    }
    const std::vector<Vec3>& verts() const { return filter->current()->vertices; }
    MeshCollider* shape() const { return crate->GetComponent<MeshCollider>(); }
};

}  // namespace

TEST_F(DamageFixture, VerticesMoveByForceAndFalloffLinearInTheSquaredDistance) {
    // The impact at x = 1; each vertex d further along +x is pushed on along +x.
    const float ds[] = {0.0f, 0.01f, 0.25f, 0.4999f, 0.5f, 0.6f};
    std::vector<Vec3> vs;
    for (float d : ds) vs.push_back({1.0f + d, 0.0f, 0.0f});
    struct Case {
        float force;
        float applied;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.force);
        make(vs);
        damage->OnMeshForce(Vec3(1.0f, 0.0f, 0.0f), c.force);
        for (size_t i = 0; i < vs.size(); ++i) {
            float d = ds[i];
            float falloff = d > 0.0f && d < 0.5f ? 1.0f - (d * d) / 0.25f : 0.0f;
            EXPECT_NEAR(verts()[i].x, 1.0f + d + c.applied * falloff, 1e-5f) << "d = " << d;
            EXPECT_EQ(verts()[i].y, 0.0f);
        }
        crate->Destroy();
        engine.runFrame();
    }
    // Half the range is a quarter of the squared range: three quarters of the full move.
    make({{1.25f, 0.0f, 0.0f}});
    damage->OnMeshForce(Vec3(1.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_NEAR(verts()[0].x, 1.25f + 0.75f, 1e-6f);
}

TEST_F(DamageFixture, WorldPlacementUsesOwnScaleAndThePushIsTurnedBackIntoOwnSpace) {
    // Scale 2: the vertex stands at world x 0.2 (falloff 0.84); the push is not divided by the scale.
    make({{0.1f, 0.0f, 0.0f}}, Vec3(2.0f));
    damage->OnMeshForce(Vec3(0.0f), 1.0f);
    expectNear(verts()[0], {0.1f + 0.84f, 0.0f, 0.0f});
    crate->Destroy();
    engine.runFrame();
    // Turned 90 degrees: local +x lies along world −z, and the world push comes back as local +x.
    make({{0.1f, 0.0f, 0.0f}}, Vec3(1.0f), {0.0f, 90.0f, 0.0f});
    damage->OnMeshForce(Vec3(0.0f), 1.0f);
    expectNear(verts()[0], {0.1f + 0.96f, 0.0f, 0.0f}, 1e-4f);
}

TEST_F(DamageFixture, DirectionTurnsFromAwayFromTheImpactTowardTheObjectCentre) {
    // Impact above the vertex: 0 pushes straight down, 1 horizontally toward the centre.
    struct Case {
        float manipulator;
        Vec3 dir;
    } cases[] = {{0.0f, {0.0f, -1.0f, 0.0f}},
                 {1.0f, {-1.0f, 0.0f, 0.0f}},
                 {0.5f, {-0.70710678f, -0.70710678f, 0.0f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manipulator);
        make({{0.2f, 0.1f, 0.0f}}, Vec3(1.0f), Vec3(0.0f), c.manipulator);
        damage->OnMeshForce(Vec3(0.2f, 0.3f, 0.0f), 1.0f);
        expectNear(verts()[0], Vec3(0.2f, 0.1f, 0.0f) + c.dir * 0.84f, 1e-4f);
        crate->Destroy();
        engine.runFrame();
    }
}

TEST_F(DamageFixture, ContactsDentByTheirStrengthOrAreIgnored) {
    GameObject* concrete = engine.createObject("Road");
    concrete->setTag("Concrete");
    GameObject* ball = engine.createObject("Ball");
    struct Case {
        const char* what;
        GameObject* other;
        Vec3 velocity;
        std::vector<ContactPoint> contacts;
        Vec3 vertex;
        Vec3 want;
        bool reported;
    } cases[] = {
        {"concrete is ignored", concrete, {0, 0, 60}, {{{0, 0, -0.5f}, {0, 0, 1}}}, {0, 0, -0.25f}, {0, 0, -0.25f}, false},
        {"no contact point", ball, {0, 0, 60}, {}, {0, 0, -0.25f}, {0, 0, -0.25f}, false},
        // A normal pointing away from the centre weighs the hit as nothing, but still counts.
        {"normal away", ball, {0, 0, 60}, {{{0, 0, -0.5f}, {0, 0, -1}}}, {0, 0, -0.25f}, {0, 0, -0.25f}, true},
        // Strength 60 ≥ 50: full force, pushed from the contact toward the centre.
        {"hard hit", ball, {0, 0, 60}, {{{0, 0, -0.5f}, {0, 0, 1}}}, {0, 0, -0.25f}, {0, 0, -0.25f + 0.75f}, true},
        // A vertical landing at 50 counts as 5: force 0.1.
        {"landing", ball, {0, -50, 0}, {{{0, -0.5f, 0}, {0, 1, 0}}}, {0, -0.25f, 0}, {0, -0.25f + 0.075f, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make({c.vertex});
        log::Capture logged;
        Collision hit;
        hit.gameObject = c.other;
        hit.relativeVelocity = c.velocity;
        hit.contacts = c.contacts;
        engine.dispatchCollision(*crate, hit);
        expectNear(verts()[0], c.want);
        if (c.reported) {
            EXPECT_EQ(logged.lines(), std::vector<std::string>{"Collision Entered"});
            ASSERT_NE(shape(), nullptr);
            EXPECT_TRUE(shape()->enabled());
        } else {
            EXPECT_TRUE(logged.lines().empty());
            EXPECT_EQ(shape(), nullptr);
        }
        crate->Destroy();
        engine.runFrame();
    }
}

TEST_F(DamageFixture, EachContactSwapsTheOneMeshShape) {
    make({{0.0f, 0.0f, -0.25f}});
    GameObject* ball = engine.createObject("Ball");
    Collision hit{ball, {0, 0, 60}, {{{0, 0, -0.5f}, {0, 0, 1}}}};
    engine.dispatchCollision(*crate, hit);
    engine.dispatchCollision(*crate, hit);
    damage->OnMeshForce(Vec4(0.0f, 0.0f, -0.5f, 1.0f));
    int shapes = 0;
    for (auto& comp : crate->components()) shapes += dynamic_cast<MeshCollider*>(comp.get()) != nullptr;
    EXPECT_EQ(shapes, 1);
    EXPECT_TRUE(shape()->enabled());
}

TEST_F(DamageFixture, RepeatedHitsDeepenTheDentAndBoundsFollow) {
    make({{0.0f, 0.0f, -0.3f}, {0.0f, 0.0f, 0.5f}});
    damage->maxMoveDelta = 0.1f;
    damage->OnMeshForce(Vec3(0.0f, 0.0f, -0.5f), 1.0f);
    float first = verts()[0].z;
    damage->OnMeshForce(Vec3(0.0f, 0.0f, -0.5f), 1.0f);
    EXPECT_GT(first, -0.3f);
    EXPECT_GT(verts()[0].z, first);
    EXPECT_NEAR(filter->current()->bounds.min.z, verts()[0].z, 1e-6f);
}

TEST_F(DamageFixture, RangeIsFixedOnTheFirstFrame) {
    make({{0.4f, 0.0f, 0.0f}});
    damage->demolutionRange = 0.1f;  // too late: the first frame took 0.5
    damage->OnMeshForce(Vec3(0.0f), 1.0f);
    EXPECT_NEAR(verts()[0].x, 0.4f + (1.0f - 0.16f / 0.25f), 1e-5f);
}

TEST_F(DamageFixture, OwnCopyLeavesOtherUsersOfTheMeshAlone) {
    make({{0.1f, 0.0f, 0.0f}});
    GameObject* twin = engine.createObject("Twin");
    auto* twinFilter = twin->AddComponent<MeshFilter>();
    twinFilter->sharedMesh = filter->sharedMesh;
    damage->OnMeshForce(Vec3(0.0f), 1.0f);
    EXPECT_NE(verts()[0].x, 0.1f);
    EXPECT_EQ(filter->sharedMesh->vertices[0].x, 0.1f);
    EXPECT_EQ(twinFilter->current()->vertices[0].x, 0.1f);
}

TEST_F(DamageFixture, MeshListChoosesWhatDents) {
    const Vec3 v{0.1f, 0.0f, 0.0f};
    auto build = [&](bool useList) {
        engine.setTimeScale(0.0f);
        GameObject* root = engine.createObject("Car");
        auto* own = root->AddComponent<MeshFilter>();
        own->sharedMesh = meshOf({v});
        auto child = std::make_unique<GameObject>("Door");
        auto* door = child->AddComponent<MeshFilter>();
        door->sharedMesh = meshOf({v});
        auto hidden = std::make_unique<GameObject>("Spare");
        hidden->SetActive(false);
        auto* spare = hidden->AddComponent<MeshFilter>();
        spare->sharedMesh = meshOf({v});
        root->addChild(std::move(child));
        root->addChild(std::move(hidden));
        GameObject* elsewhere = engine.createObject("Sign");
        auto* sign = elsewhere->AddComponent<MeshFilter>();
        sign->sharedMesh = meshOf({v});
        auto* d = root->AddComponent<MeshDamage>();
        if (useList) d->optionalMeshList = {sign};
        engine.bringUp(*root);
        engine.runFrame();
        d->OnMeshForce(Vec3(0.0f), 1.0f);
        auto moved = [&](MeshFilter* m) { return m->current()->vertices[0] != v; };
        std::vector<bool> out{moved(own), moved(door), moved(spare), moved(sign)};
        root->Destroy();
        elsewhere->Destroy();
        engine.runFrame();
        return out;
    };
    EXPECT_EQ(build(false), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(build(true), (std::vector<bool>{false, false, false, true}));
}

// The dent turns the normals with the surface in the same pass, as working them out again
// from the dented triangles would; far from the dent they stay as they were. A hit from
// under a flat sheet raises a bump whose flanks face away from its middle. And a hit that
// cannot reach the mesh leaves it, its version and its bounds alone.
TEST_F(DamageFixture, NormalsFollowTheDentAndAFarHitLeavesTheMeshAlone) {
    constexpr int kSide = 81;  // a 2 m sheet, 2.5 cm between vertices
    std::vector<Vec3> vs;
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) vs.push_back({x / 40.0f - 1.0f, 0.0f, z / 40.0f - 1.0f});
    struct Case {
        const char* name;
        Vec3 scale;
    };
    // Scaled alike along its axes (the usual crate), and stretched unevenly.
    for (const Case& c : {Case{"even scale", Vec3(1.0f)}, Case{"uneven scale", Vec3(1.3f, 1.0f, 0.8f)}}) {
        SCOPED_TRACE(c.name);
        make(vs, c.scale, Vec3(0.0f, 25.0f, 0.0f));
        damage->maxMoveDelta = 0.05f;
        Mesh& m = filter->mesh();
        for (int z = 0; z + 1 < kSide; ++z)
            for (int x = 0; x + 1 < kSide; ++x) {
                unsigned a = z * kSide + x, b = a + 1, cc = a + kSide, d = cc + 1;
                m.indices.insert(m.indices.end(), {a, cc, b, b, cc, d});
            }
        m.RecalculateNormals();
        ASSERT_GT(m.normals[0].y, 0.99f);
        damage->OnMeshForce(Vec3(0.0f, -0.2f, 0.0f), 1.0f);

        Mesh rebuilt = m;
        rebuilt.RecalculateNormals();
        // The dent's rim is a crease (the push stops there with a slope), where triangles
        // straddling it average both sides: a few degrees there, a fraction elsewhere.
        float worst = 1.0f, sum = 0.0f;
        int n = 0;
        for (int z = 4; z < kSide - 4; ++z)
            for (int x = 4; x < kSide - 4; ++x, ++n) {
                size_t i = z * kSide + x;
                float cosine = std::min(glm::dot(m.normals[i], rebuilt.normals[i]), 1.0f);
                worst = std::min(worst, cosine);
                sum += glm::degrees(std::acos(cosine));
                EXPECT_NEAR(glm::length(m.normals[i]), 1.0f, 1e-4f);
            }
        EXPECT_GT(worst, std::cos(glm::radians(6.0f))) << "a normal is off the dented surface's by over 6 degrees";
        EXPECT_LT(sum / n, 0.5f) << "normals off the dented surface's by " << sum / n << " degrees on average";
        // Off the bump's middle along +x the normal leans to +x; past the range it is as it was.
        EXPECT_GT(m.normals[40 * kSide + 52].x, 0.05f);
        expectNear(m.normals[0], Vec3(0.0f, 1.0f, 0.0f));

        const unsigned version = m.version;
        const Bounds bounds = m.bounds;
        damage->OnMeshForce(Vec3(0.0f, 5.0f, 0.0f), 1.0f);
        EXPECT_EQ(m.version, version) << "a hit out of reach changed the mesh";
        expectNear(m.bounds.min, bounds.min);
        expectNear(m.bounds.max, bounds.max);
    }
}
