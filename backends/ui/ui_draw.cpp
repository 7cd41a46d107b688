// Drawing the widgets and the immediate-mode GUI's buttons with ImGui's draw lists.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/gui.h"
#include "engine/input.h"
#include "backends/ui/ui_internal.h"
#include "backends/ui/ui_module.h"

namespace rp::ui {

namespace {

TextureResolver& resolver() {
    static TextureResolver r;
    return r;
}

ImU32 toColor(Vec4 c, float alpha = 1.0f) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha));
}

ImVec2 iv(float x, float y) { return ImVec2(x, y); }

// Breaks `text` at its line breaks and wraps each line to `width` pixels (0: no wrapping).
std::vector<std::string> wrapLines(ImFont* font, float size, const std::string& text, float width) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        const char* b = line.c_str();
        const char* e = b + line.size();
        if (width <= 0.0f || b == e) {
            out.push_back(line);
        } else {
            while (b < e) {
                const char* cut = font->CalcWordWrapPositionA(size / font->FontSize, b, e, width);
                if (cut <= b) cut = b + 1;  // one glyph wider than the box: still make progress
                std::string piece(b, cut);
                while (!piece.empty() && piece.back() == ' ') piece.pop_back();
                out.push_back(piece);
                b = cut;
                while (b < e && *b == ' ') ++b;
            }
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

// A rectangle ImGui can take: finite, and within a span no screen comes near.
bool drawable(const Rect& r) {
    constexpr float kFar = 1e7f;
    for (float v : {r.x, r.y, r.w, r.h})
        if (!(std::fabs(v) <= kFar)) return false;
    return true;
}

void drawText(ImDrawList* dl, ImFont* font, float size, const std::string& text, Rect r, int align, ImU32 col,
              bool wrap, ImU32 shadow) {
    // Letters taller than any screen would only fill ImGui's buffers with nothing to see.
    constexpr float kTallestLetter = 4096.0f;
    if (!font || text.empty() || !(size > 0.0f && size <= kTallestLetter)) return;
    auto lines = wrapLines(font, size, text, wrap ? r.w : 0.0f);
    float lineH = size * 1.15f;
    float total = lineH * static_cast<float>(lines.size());
    float y = r.y + (r.h - total) * 0.5f + (lineH - size) * 0.5f;
    for (auto& line : lines) {
        ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0.0f, line.c_str());
        float x = align == 0 ? r.x : align == 2 ? r.x + r.w - sz.x : r.x + (r.w - sz.x) * 0.5f;
        if (shadow) dl->AddText(font, size, iv(x + size * 0.05f, y + size * 0.07f), shadow, line.c_str());
        dl->AddText(font, size, iv(x, y), col, line.c_str());
        y += lineH;
    }
}

Vec4 mul(Vec4 a, Vec4 b) { return a * b; }

// One walk over the widgets, for one of three ends: drawing them (`dl`), only telling the
// buttons where the pointer is (no `dl`: a headless frame, where nothing is shown), or only
// writing down what a frame draws (`record`, for lastDrawn()).
struct Pass {
    ImDrawList* dl = nullptr;
    bool record = false;
    bool pointer = false;  // sets the buttons' pointer states
    void add(const GameObject& o, const char* kind, Rect r, Vec4 c) const {
        if (record) drawn().push_back({o.path(), kind, r, c});
    }
    void add(const std::string& path, const char* kind, Rect r, Vec4 c) const {
        if (record) drawn().push_back({path, kind, r, c});
    }
};

void widgetPass(const Pass& pass, ImFont* regular, ImFont* bold);
void drawFocusRing(const Pass& pass, const GameObject& o, const Rect& r, float unit, float alpha);
void guiButtonPass(const Pass& pass, ImFont* regular, ImFont* bold);

}  // namespace

std::vector<DrawnWidget>& drawn() {
    static std::vector<DrawnWidget> d;
    return d;
}

void setTextureResolver(TextureResolver r) { resolver() = std::move(r); }

// Written down when asked for, from the frame's state, rather than every frame: a frame
// draws without building a path string per widget.
const std::vector<DrawnWidget>& lastDrawn() {
    drawn().clear();
    Pass record;
    record.record = true;
    widgetPass(record, nullptr, nullptr);
    guiButtonPass(record, nullptr, nullptr);
    return drawn();
}

void drawWidgets(ImDrawList* dl, ImFont* regular, ImFont* bold) {
    // Headless, with no pointer: once a walk has told every button it is neither hovered nor
    // pressed (a new button starts so), there is nothing left to tell them until a pointer
    // comes. A scripted click brings one.
    static bool toldNoPointer = false;
    const bool pointerKnown = pointer::state().known || pressedClickTarget() || focused();
    if (!dl && !pointerKnown && toldNoPointer) return;
    toldNoPointer = !pointerKnown;
    Pass pass;
    pass.dl = dl;
    pass.pointer = true;
    widgetPass(pass, regular, bold);
}

void drawGuiButtons(ImDrawList* dl, ImFont* regular, ImFont* bold) {
    if (!dl) return;  // the GUI buttons' looks are only drawn; they keep no pointer state
    Pass pass;
    pass.dl = dl;
    guiButtonPass(pass, regular, bold);
}

namespace {

// The renderer's textures keep an image's top row at v = 1 (OpenGL's way): a widget's top
// left corner takes (0, 1).
const ImVec2 kImageTop(0.0f, 1.0f), kImageBottom(1.0f, 0.0f);

// The keys' focus: a bright ring just outside the button, over a dark one for any background,
// rounded as the button is.
void drawFocusRing(const Pass& pass, const GameObject& o, const Rect& r, float unit, float alpha) {
    const Vec4 kRing{1.0f, 0.84f, 0.25f, 1.0f};
    float gap = 5.0f * unit, width = 4.0f * unit;
    float round = 0.0f;
    if (auto* img = o.GetComponent<Image>()) round = std::min(img->cornerRadius * unit, std::min(r.w, r.h) * 0.5f);
    else if (o.GetComponent<Toggle>()) round = r.h * 0.5f;
    Rect ring{r.x - gap, r.y - gap, r.w + gap * 2.0f, r.h + gap * 2.0f};
    if (pass.dl) {
        ImVec2 a = iv(ring.x, ring.y), b = iv(ring.x + ring.w, ring.y + ring.h);
        pass.dl->AddRect(a, b, toColor({0.0f, 0.0f, 0.0f, 0.45f}, alpha), round + gap, 0, width + 3.0f * unit);
        pass.dl->AddRect(a, b, toColor(kRing, alpha), round + gap, 0, width);
    }
    pass.add(o, "Focus", ring, Vec4(Vec3(kRing), kRing.a * alpha));
}

// One widget's rectangle in the pass (in pixels and as ImGui's corners), the size of its
// layout unit and what its parents' alpha leaves of it.
struct Box {
    Rect r;
    float unit;
    ImVec2 a, b;
    float alpha;
};

// An image or a raw image: its texture when the renderer knows the name, else its colour.
void drawPicture(const Pass& pass, GameObject& o, const Box& x, const char* kind, const std::string& texture,
                 Vec4 col, float cornerRadius) {
    auto& resolve = resolver();
    float round = std::min(cornerRadius * x.unit, std::min(x.r.w, x.r.h) * 0.5f);
    std::uintptr_t tex = (resolve && !texture.empty()) ? resolve(texture) : 0;
    if (pass.dl && tex)
        pass.dl->AddImageRounded(reinterpret_cast<ImTextureID>(tex), x.a, x.b, kImageTop, kImageBottom,
                                 toColor(col, x.alpha), round);
    else if (pass.dl)
        pass.dl->AddRectFilled(x.a, x.b, toColor(col, x.alpha), round);
    pass.add(o, kind, x.r, Vec4(Vec3(col), col.a * x.alpha));
}

void drawProgressBar(const Pass& pass, GameObject& o, const Box& x, const ProgressBar& bar) {
    ImDrawList* dl = pass.dl;
    const Rect& r = x.r;
    float round = std::min(bar.cornerRadius * x.unit, std::min(r.w, r.h) * 0.5f);
    if (dl) dl->AddRectFilled(x.a, x.b, toColor(bar.backColor, x.alpha), round);
    float k = bar.normalizedValue();
    if (dl && k > 0.0f) {
        // A sliver narrower than its rounding would draw as a blob: keep the fill at least as
        // wide as its rounded ends.
        float w = std::max(r.w * k, std::min(r.w, round * 2.0f));
        dl->AddRectFilled(x.a, iv(r.x + w, r.y + r.h), toColor(bar.fillColor, x.alpha), round);
    }
    pass.add(o, "ProgressBar", {r.x, r.y, r.w * k, r.h}, Vec4(Vec3(bar.fillColor), bar.fillColor.a * x.alpha));
}

// `lit`: under the pointer or the keys' focus.
void drawToggle(const Pass& pass, GameObject& o, const Box& x, const Toggle& tg, bool lit) {
    ImDrawList* dl = pass.dl;
    const Rect& r = x.r;
    float h = r.h, w = std::min(r.w, h * 1.8f);
    Vec4 track = tg.isOn() ? tg.onColor : tg.offColor;
    if (!tg.isInteractable()) track.a *= 0.5f;
    if (lit) track = Vec4(glm::min(Vec3(track) * 1.12f, Vec3(1.0f)), track.a);
    if (dl) {
        dl->AddRectFilled(x.a, iv(r.x + w, r.y + h), toColor(track, x.alpha), h * 0.5f);
        float rad = h * 0.5f - std::max(2.0f, h * 0.09f);
        float cx = tg.isOn() ? r.x + w - h * 0.5f : r.x + h * 0.5f;
        dl->AddCircleFilled(iv(cx + 1.0f, r.y + h * 0.5f + 2.0f), rad, toColor({0, 0, 0, 0.25f}, x.alpha), 24);
        dl->AddCircleFilled(iv(cx, r.y + h * 0.5f), rad, toColor(tg.knobColor, x.alpha), 24);
    }
    pass.add(o, "Toggle", {r.x, r.y, w, h}, Vec4(Vec3(track), track.a * x.alpha));
}

void drawLabel(const Pass& pass, GameObject& o, const Box& x, const Text& t, ImFont* regular, ImFont* bold) {
    float size = t.fontSize * x.unit;
    ImU32 shadow = t.shadow ? toColor({0, 0, 0, 0.45f * t.color.a}, x.alpha) : 0;
    if (pass.dl)
        drawText(pass.dl, t.bold ? bold : regular, size, t.text, x.r, t.alignment, toColor(t.color, x.alpha), true,
                 shadow);
    pass.add(o, "Text", x.r, Vec4(Vec3(t.color), t.color.a * x.alpha));
}

void widgetPass(const Pass& pass, ImFont* regular, ImFont* bold) {
    Component* hover = nullptr;
    const auto& p = pointer::state();
    if (p.known && !Input::blocked() && layerAt(p.position).empty()) hover = clickTargetAt(p.position);
    Component* pressing = pressedClickTarget();
    GameObject* focus = focused();

    walkAll([&](GameObject& o, const Frame& f, float alpha) {
        const Rect& r = f.rect;
        float unit = f.unit.y;
        // Scales multiply down a hierarchy, so even bounded scene values can add up to a
        // rectangle at infinity; nothing of such a widget could be seen, and ImGui cannot
        // draw it. Its children get their own chance.
        if (!drawable(r) || !std::isfinite(unit)) return true;
        const Box x{r, unit, iv(r.x, r.y), iv(r.x + r.w, r.y + r.h), alpha};
        Button* button = o.GetComponent<Button>();
        if (button && pass.pointer) {
            // The keys' focus lights its button as the pointer over it would.
            bool over = hover == button;
            button->setPointerState(over || focus == &o, over && p.down && pressing == button);
        }
        if (!pass.dl && !pass.record) return true;
        Vec4 tint = button && button->enabled() ? button->currentColor() : Vec4(1.0f);
        if (alpha <= 0.0f) return true;

        for (auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* img = componentAs<Image>(c.get()))
                drawPicture(pass, o, x, "Image", img->sprite.name, mul(img->color, tint), img->cornerRadius);
            else if (auto* raw = componentAs<RawImage>(c.get()))
                drawPicture(pass, o, x, "RawImage", raw->texture.name, raw->color, raw->cornerRadius);
            else if (auto* bar = componentAs<ProgressBar>(c.get()))
                drawProgressBar(pass, o, x, *bar);
            else if (auto* tg = componentAs<Toggle>(c.get()))
                drawToggle(pass, o, x, *tg, hover == tg || focus == &o);
        }
        if (focus == &o) drawFocusRing(pass, o, r, unit, alpha);
        if (auto* t = o.GetComponent<Text>(); t && t->enabled()) drawLabel(pass, o, x, *t, regular, bold);
        return true;
    });
}

void guiButtonPass(const Pass& pass, ImFont* regular, ImFont* bold) {
    ImDrawList* dl = pass.dl;
    const auto& p = pointer::state();
    bool blocked = Input::blocked();
    for (auto& btn : GUI::lastPass()) {
        const Rect& r = btn.rect;
        bool over = p.known && !blocked && r.contains(p.position) && layerAt(p.position).empty();
        Vec4 base = btn.hot ? Vec4(0.10f, 0.11f, 0.14f, 0.95f) : over ? Vec4(0.27f, 0.30f, 0.37f, 0.95f)
                                                                    : Vec4(0.17f, 0.19f, 0.24f, 0.92f);
        Vec4 col = base * btn.color;
        float round = std::min(10.0f, std::min(r.w, r.h) * 0.25f);
        if (dl) {
            dl->AddRectFilled(iv(r.x, r.y), iv(r.x + r.w, r.y + r.h), toColor(col), round);
            dl->AddRect(iv(r.x, r.y), iv(r.x + r.w, r.y + r.h), toColor(Vec4(1, 1, 1, 0.28f) * btn.color), round, 0, 1.5f);
            float size = static_cast<float>(btn.fontSize > 0 ? btn.fontSize : GUI::kDefaultButtonFontSize);
            drawText(dl, bold ? bold : regular, size, btn.label, r, 1, toColor(Vec4(1.0f) * btn.color), false, 0);
        }
        if (pass.record) pass.add("gui:" + btn.label, "GUIButton", r, col);
    }
}

}  // namespace

}  // namespace rp::ui
