// The overlay painter (engine/overlay_painter.h) on ImGui: what the simulated SDKs' screens
// draw goes into ImGui's draw lists and windows of the frame's GUI pass.
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

#include "backends/ui/ui_internal.h"
#include "engine/overlay_painter.h"

namespace rp::ui {
namespace {

// Passes overlay drawing on to ImGui. DrawListCanvas turns each shape or text call into a command
// on one draw list, and ImGuiPainter chooses that list: the foreground list, or that of a window
// covering the screen. Dialogs skip the canvas and are built from ImGui's own widgets. Drawing
// needs an open ImGui frame, which UIModule::guiBegin starts and UIModule::render ends.
ImVec2 im(Vec2 v) { return ImVec2(v.x, v.y); }
ImU32 im(overlay::Color c) { return IM_COL32(c.r, c.g, c.b, c.a); }

class DrawListCanvas : public overlay::Canvas {
public:
    explicit DrawListCanvas(ImDrawList* dl) : dl_(dl) {}
    void fillRect(Vec2 min, Vec2 max, overlay::Color c, float rounding) override {
        dl_->AddRectFilled(im(min), im(max), im(c), rounding);
    }
    void strokeRect(Vec2 min, Vec2 max, overlay::Color c, float rounding, float thickness) override {
        dl_->AddRect(im(min), im(max), im(c), rounding, 0, thickness);
    }
    void line(Vec2 a, Vec2 b, overlay::Color c, float thickness) override { dl_->AddLine(im(a), im(b), im(c), thickness); }
    void text(Vec2 at, float size, overlay::Color c, const std::string& text) override {
        // A size of zero or less means ImGui's current font size; measure() makes the same test,
        // so measured and drawn text agree.
        if (size <= 0.0f)
            dl_->AddText(im(at), im(c), text.c_str());
        else
            dl_->AddText(ImGui::GetFont(), size, im(at), im(c), text.c_str());
    }
    Vec2 measure(float size, const std::string& text) const override {
        ImVec2 s = size <= 0.0f ? ImGui::CalcTextSize(text.c_str())
                                : ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
        return {s.x, s.y};
    }

private:
    // Borrowed from ImGui, so a canvas is good only for the frame it was made in.
    ImDrawList* dl_;
};

class ImGuiPainter : public overlay::Painter {
public:
    bool drawing() const override {
        ImGuiContext* ctx = ImGui::GetCurrentContext();
        // NewFrame sets this flag and EndFrame clears it; the context is tested first because
        // there may be none.
        return ctx && ctx->WithinFrameScope;
    }
    Vec2 pointer() const override {
        const ImVec2 m = ImGui::GetIO().MousePos;
        return {m.x, m.y};
    }
    overlay::Canvas& foreground() override {
        // Fetched afresh on each call, since the list belongs to the current context and frame.
        fg_ = DrawListCanvas(ImGui::GetForegroundDrawList());
        return fg_;
    }
    void covering(const std::string& id, float backgroundAlpha, const std::function<void(overlay::Canvas&)>& draw) override {
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(screen);
        ImGui::SetNextWindowBgAlpha(backgroundAlpha);
        ImGui::Begin(("##" + id).c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->PushClipRectFullScreen();  // to the screen's very edge, past the window's border
        DrawListCanvas canvas(dl);
        // Runs before covering() returns; the canvas is a local, so the callback must not keep a
        // reference to it.
        draw(canvas);
        dl->PopClipRect();
        ImGui::End();
    }
    int dialog(const overlay::DialogBox& box) override {
        // The pivot of 0.5 puts the box's middle at the point: 400 by 200 centred on (500, 300)
        // starts at (300, 200).
        ImGui::SetNextWindowPos(im(box.centre), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        // Height 0 lets ImGui fit the height to the contents while the width stays fixed.
        ImGui::SetNextWindowSize(ImVec2(box.width, 0.0f));
        ImGui::Begin((box.title + "##" + box.id).c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
        if (!box.icon.empty()) ImGui::TextDisabled("[%s]", box.icon.c_str());
        // Passed through "%s" so that a percent sign in the message prints as itself.
        ImGui::TextWrapped("%s", box.message.c_str());
        ImGui::Separator();
        // Stays -1 on frames without a click; otherwise it is the button's index in box.buttons,
        // from 0.
        int pressed = -1;
        for (size_t i = 0; i < box.buttons.size(); ++i) {
            if (i > 0) ImGui::SameLine();
            if (ImGui::Button(box.buttons[i].c_str())) pressed = static_cast<int>(i);
        }
        ImGui::End();
        return pressed;
    }

private:
    DrawListCanvas fg_{nullptr};
};

}  // namespace

overlay::Painter& imguiPainter() {
    static ImGuiPainter p;
    return p;
}

}  // namespace rp::ui
