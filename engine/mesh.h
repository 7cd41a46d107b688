#pragma once
// Meshes: vertex data that the renderer draws, physics turns into collision shapes and mesh
// damage bends. A MeshFilter shares a mesh until someone asks for its own copy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace rp {

struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

// Names one mesh for the GPU copy. A copied mesh is a new mesh and takes a new number, so
// a MeshFilter's own copy never shares the GPU buffers of the mesh it came from.
class MeshId {
public:
    MeshId() : value_(next()) {}
    MeshId(const MeshId&) : value_(next()) {}
    MeshId& operator=(const MeshId&) { return *this; }
    std::uint64_t value() const { return value_; }

private:
    static std::uint64_t next();
    std::uint64_t value_;
};

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<unsigned> indices;  // triangles
    Bounds bounds;
    unsigned version = 0;  // bumped on every change, so the GPU copy knows to refresh
    void RecalculateBounds();
    void RecalculateNormals();
    void touch() { ++version; }
    MeshId id;
};

// Procedural primitives, centred on the origin, sized 1 unless given.
namespace Primitives {
std::shared_ptr<Mesh> box(Vec3 size = Vec3(1.0f));
std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 16);
std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 1.0f, int segments = 16);  // along y
std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2.0f, int segments = 16);   // along y
std::shared_ptr<Mesh> plane(Vec2 size = Vec2(10.0f), int cells = 1);                        // in xz, facing +y
// A ramp: rises along +z from height 0 to `size.y` over `size.z`, width `size.x`.
std::shared_ptr<Mesh> wedge(Vec3 size = Vec3(1.0f));
// A ring in the yz plane (a tyre), around the x axis.
std::shared_ptr<Mesh> torus(float radius = 0.5f, float tube = 0.15f, int segments = 24, int sides = 10);
// By name, for scene files: "box", "sphere", "cylinder", "capsule", "plane", "wedge", "torus".
std::shared_ptr<Mesh> byName(const std::string& name);
// By name and the size a scene gives: the primitive filling a box of that size (box, sphere,
// cylinder, wedge: scaled to it; plane: size.x by size.z; capsule: radius size.x / 2, height
// size.y; torus: size.y across the ring, size.x the tyre's width). nullptr for an unknown name.
std::shared_ptr<Mesh> make(const std::string& name, Vec3 size);
}  // namespace Primitives

class MeshFilter : public Component {
public:
    static void Reflect(ClassBuilder<MeshFilter>& c);
    // From the scene: a primitive by name and its size (its meaning per primitive above), or
    // a shape of engine/mesh_shapes.h with the numbers that describe it.
    std::string primitive;
    Vec3 size{1.0f};
    std::vector<Vec2> points;
    int segments = 0;
    int seed = 0;
    float bevel = 0.0f;
    std::shared_ptr<Mesh> sharedMesh;
    // This object's own copy, made on first use: changing it leaves other users alone.
    Mesh& mesh();
    const Mesh* current() const { return own_ ? own_.get() : sharedMesh.get(); }
    void Awake() override;

private:
    std::shared_ptr<Mesh> own_;
};

class MeshRenderer : public Component {
public:
    static void Reflect(ClassBuilder<MeshRenderer>& c);
    Vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
    TextureRef texture;
    Vec2 textureScale{1.0f};  // repeats of the texture across the mesh's own coordinates
    // When above 0: the texture is laid by the world instead, one repeat this many metres
    // across, on whichever of the three axes a face looks along (walls keep v upward), so
    // that boxes of any size share one even pattern (kerbs, a quay, walls).
    float worldTexture = 0.0f;
    bool castShadows = true;
    bool receiveShadows = true;
    float emissive = 0.0f;  // 0 lit normally, 1 glows at full colour
    // How glossy it is, 0 (chalk, cloth) to 1 (chrome, wet paint): the sun's highlight.
    float shine = 0.0f;
    // The sea: waves that move across it and the sky mirrored in it (its texture's relief
    // gives the waves; its colour the deep water's).
    bool water = false;
    // Above 0: a glazed surface that mirrors, this much of what is under it showing. What is
    // under it upside down (a draw turned over by a negative scale, its bounds under the
    // mirror's top and its centre over the mirror) is the mirror's image: it shows only
    // through the mirror's top face (the ellipse within its bounds), as a real one would,
    // fading out half a metre under it, and not through anything around it.
    float mirror = 0.0f;
};

}  // namespace rp
