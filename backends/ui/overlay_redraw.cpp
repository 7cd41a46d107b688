#include "backends/ui/overlay_redraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rp {
namespace {

bool sameVertex(const ImDrawVert& a, const ImDrawVert& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Grows lo–hi (ImGui's pixels, y down) to take in the vertices [from, to).
void addBounds(const ImDrawVert* v, size_t from, size_t to, ImVec2& lo, ImVec2& hi) {
    for (size_t i = from; i < to; ++i) {
        lo.x = std::min(lo.x, v[i].pos.x);
        lo.y = std::min(lo.y, v[i].pos.y);
        hi.x = std::max(hi.x, v[i].pos.x);
        hi.y = std::max(hi.y, v[i].pos.y);
    }
}

}  // namespace

PixelRect OverlayRedraw::changes(const ImDrawData& data, int width, int height) {
    const PixelRect whole{0, 0, width, height};
    bool all = !seen_ || width != width_ || height != height_ || static_cast<size_t>(data.CmdListsCount) != lists_.size();
    ImVec2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
    lists_.resize(static_cast<size_t>(data.CmdListsCount));
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& dl = *data.CmdLists[n];
        List& old = lists_[static_cast<size_t>(n)];
        const size_t nv = static_cast<size_t>(dl.VtxBuffer.Size), ov = old.vertices.size();
        const ImDrawVert* v = dl.VtxBuffer.Data;
        // The draw calls' shape: the same clip rectangles and textures in the same order.
        bool sameShape = static_cast<size_t>(dl.CmdBuffer.Size) == old.commands.size();
        bool sameCounts = sameShape;
        for (int c = 0; sameShape && c < dl.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = dl.CmdBuffer[c];
            const Command& was = old.commands[static_cast<size_t>(c)];
            // A callback draws what no comparison of vertices can see.
            sameShape = !cmd.UserCallback && was.texture == cmd.TextureId && was.clip.x == cmd.ClipRect.x &&
                        was.clip.y == cmd.ClipRect.y && was.clip.z == cmd.ClipRect.z && was.clip.w == cmd.ClipRect.w;
            sameCounts = sameCounts && was.vtxOffset == cmd.VtxOffset && was.idxOffset == cmd.IdxOffset &&
                         was.count == cmd.ElemCount;
        }
        const bool sameIndices = static_cast<size_t>(dl.IdxBuffer.Size) == old.indices.size() &&
                                 std::memcmp(dl.IdxBuffer.Data, old.indices.data(), old.indices.size() * sizeof(ImDrawIdx)) == 0;
        const bool sameVertices = nv == ov && std::memcmp(v, old.vertices.data(), nv * sizeof(ImDrawVert)) == 0;
        if (!all && !(sameShape && sameCounts && sameIndices && sameVertices)) {
            // What one changed widget does to a list: its vertices in the middle differ, the
            // ones before and after are the same (those after maybe moved along, their indices
            // with them), and so are the pixels they draw. When the draw calls change shape,
            // or only the indices changed, all of both lists.
            size_t prefix = 0, suffix = 0;
            if (sameShape) {
                while (prefix < nv && prefix < ov && sameVertex(v[prefix], old.vertices[prefix])) ++prefix;
                while (suffix < nv - prefix && suffix < ov - prefix &&
                       sameVertex(v[nv - 1 - suffix], old.vertices[ov - 1 - suffix]))
                    ++suffix;
                if (prefix + suffix == nv && prefix + suffix == ov) prefix = suffix = 0;
            }
            addBounds(v, prefix, nv - suffix, lo, hi);
            addBounds(old.vertices.data(), prefix, ov - suffix, lo, hi);
        }
        old.vertices.assign(v, v + nv);
        old.indices.assign(dl.IdxBuffer.Data, dl.IdxBuffer.Data + dl.IdxBuffer.Size);
        old.commands.resize(static_cast<size_t>(dl.CmdBuffer.Size));
        for (int c = 0; c < dl.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = dl.CmdBuffer[c];
            old.commands[static_cast<size_t>(c)] = {cmd.ClipRect, cmd.TextureId, cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount};
        }
    }
    seen_ = true;
    width_ = width;
    height_ = height;
    if (all) return whole;
    if (lo.x > hi.x) return {};
    PixelRect r{static_cast<int>(std::floor(lo.x)) - 1, height - static_cast<int>(std::ceil(hi.y)) - 1,
                        static_cast<int>(std::ceil(hi.x)) + 1, height - static_cast<int>(std::floor(lo.y)) + 1};
    return r.clippedTo(whole);
}

void OverlayRedraw::clipTo(ImDrawData& data, const PixelRect& area, int height) {
    // ImGui's clip rectangles are x1, y1, x2, y2 from the top left.
    const float x0 = static_cast<float>(area.x0), x1 = static_cast<float>(area.x1);
    const float y0 = static_cast<float>(height - area.y1), y1 = static_cast<float>(height - area.y0);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        ImDrawList& dl = *data.CmdLists[n];
        for (int c = 0; c < dl.CmdBuffer.Size; ++c) {
            ImVec4& r = dl.CmdBuffer[c].ClipRect;
            r.x = std::max(r.x, x0);
            r.y = std::max(r.y, y0);
            r.z = std::min(r.z, x1);
            r.w = std::min(r.w, y1);
        }
    }
}

}  // namespace rp
