#pragma once
// The game's surface textures, made at start-up from a seed: no image files ship. Each one
// tiles seamlessly, comes with a normal map for its small relief (the grain of the asphalt,
// the gaps between planks, the ribs of a barrel), and is white or grey where a scene's colour
// should show through (a barrel's paint, a container's colour). The renderer asks for one by
// its name the first time something is drawn with it.
//
// Names and how they are laid out (u across, v along, both 0 to 1):
//   asphalt    grey road surface with grit, stains and fine cracks
//   road       asphalt with white edge lines near u = 0 and u = 1 and a dashed centre line
//              at u = 0.5, one dash per v; worn darker where the wheels run
//   kerb       red and white blocks as a two by two checker (laid by the world)
//   sand       warm sand with wind ripples across v
//   grass      short grass with dry patches
//   rock       grey-brown layered rock with cracks
//   planks     wooden planks along v with dark gaps (bridges, ramps)
//   crate      one face of a wooden crate: a frame of boards, planks and a brace
//   cardboard  one face of a box: corrugated brown board with a band of tape
//   barrel     a steel drum's side, u around, v up: two rolling ribs, scratches, rust
//   metal      riveted steel plates (cranes, quays)
//   concrete   concrete slabs with joints and pores
//   container  a shipping container's ribbed side
//   facade     a wall with a grid of windows (buildings), one window per quarter of u and v
//   bark       a palm trunk: rings along v and fibres
//   leaf       a palm frond: a central vein along v and leaflets either side
//   cone       an orange traffic cone with a white band
//   water      a white surface whose normal map holds the waves (the shader moves them)
//   clouds     billows of grey on black (the sky's cloud layer reads it)
#include <cstdint>
#include <string>
#include <vector>

namespace rp::render {

struct GeneratedTexture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;    // rows from v = 0 up, 4 bytes a texel
    std::vector<unsigned char> normal;  // the same layout: tangent-space normal in RGB, A = 255
};

const std::vector<std::string>& generatedTextureNames();
bool isGeneratedTexture(const std::string& name);
// The texture called `name`, made from `seed`; empty (width 0) for a name not in the list.
// The same name and seed give the same texels on every machine.
GeneratedTexture generateTexture(const std::string& name, std::uint32_t seed = 1);

}  // namespace rp::render
