#pragma once
// Where the immediate-mode overlay (widgets, GUI buttons, simulated ads: everything drawn
// through ImGui) changed since the last frame, and drawing it only where the frame is drawn
// afresh (platform-internal). Over a still 3D view the renderer keeps last frame's picture
// (engine/scene_renderer.h): only the rectangles where the scene or the overlay changed are
// drawn again, scene first, overlay over it, so a menu that shows nothing new costs next to
// nothing to draw.
#include <imgui.h>

#include <vector>

#include "engine/scene_renderer.h"

namespace rp {

class OverlayRedraw {
public:
    // The pixels (OpenGL's, y up, in a `width` × `height` frame) where `data` may draw
    // differently from the draw data of the last call; the whole frame on the first call or
    // when the lists changed beyond following. Remembers `data` for the next call.
    PixelRect changes(const ImDrawData& data, int width, int height);
    // Keeps every command of `data` within `area` (OpenGL pixels of a `height`-high frame).
    static void clipTo(ImDrawData& data, const PixelRect& area, int height);

private:
    struct Command {
        ImVec4 clip;
        ImTextureID texture;
        unsigned vtxOffset, idxOffset, count;
    };
    struct List {
        std::vector<ImDrawVert> vertices;
        std::vector<ImDrawIdx> indices;
        std::vector<Command> commands;
    };
    std::vector<List> lists_;
    bool seen_ = false;
    int width_ = 0, height_ = 0;
};

}  // namespace rp
