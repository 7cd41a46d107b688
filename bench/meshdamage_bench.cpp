// A dent on a big mesh against the floor of one read-and-write pass over its vertices: the
// deformation visits every vertex once, so its cost should stay a small multiple of that pass.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/engine.h"
#include "engine/mesh.h"
#include "play/mesh_damage.h"

namespace {

constexpr int kSide = 256;  // 65,536 vertices

std::shared_ptr<rp::Mesh> grid(bool normals = false) {
    auto m = std::make_shared<rp::Mesh>();
    m->vertices.reserve(kSide * kSide);
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x)
            m->vertices.emplace_back(x / float(kSide - 1) - 0.5f, 0.0f, z / float(kSide - 1) - 0.5f);
    // With normals, as every mesh the game draws has them, a dent turns them too.
    if (normals) m->normals.assign(m->vertices.size(), rp::Vec3(0.0f, 1.0f, 0.0f));
    m->RecalculateBounds();
    return m;
}

void BM_OnMeshForce65536(benchmark::State& state) {
    rp::Engine engine;
    rp::GameObject* crate = engine.createObject("Crate");
    crate->setEulerAngles({0.0f, 30.0f, 0.0f});
    auto* filter = crate->AddComponent<rp::MeshFilter>();
    filter->sharedMesh = grid(state.range(2) != 0);
    auto* damage = crate->AddComponent<MeshDamage>();
    damage->maxMoveDelta = 1e-6f;  // keep the grid's shape across iterations
    damage->impactDirManipulator = state.range(1) / 10.0f;
    engine.runFrame();
    filter->mesh();  // the own copy is made on the first dent only
    // Arg 0: 1 dents about the grid's middle (about 3/4 of the vertices within range), 0 hits
    // far away (none moves; once the dent knows the mesh's bounds, no vertex is visited).
    // Arg 1: impactDirManipulator × 10. Arg 2: 1 when the mesh has normals to turn.
    const rp::Vec3 origin = state.range(0) ? rp::Vec3(0.1f, 0.2f, 0.0f) : rp::Vec3(100.0f, 0.0f, 0.0f);
    for (auto _ : state) {
        damage->OnMeshForce(origin, 0.8f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_OnMeshForce65536)
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({1, 3, 0})
    ->Args({0, 0, 0})
    ->Unit(benchmark::kMicrosecond);

// The limit: every vertex read once and written once, nothing else.
void BM_ReadWrite65536Vertices(benchmark::State& state) {
    auto mesh = grid();
    rp::Vec3 delta(1e-9f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(delta);
        for (rp::Vec3& v : mesh->vertices) v += delta;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ReadWrite65536Vertices)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
