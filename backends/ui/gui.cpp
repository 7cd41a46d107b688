#include "engine/gui.h"

#include "engine/input.h"
#include "backends/ui/ui_module.h"

namespace rp::GUI {
namespace {

struct PassState {
    std::vector<ButtonRecord> buttons;
    long frame = -1;  // the frame whose pass this is
    Vec4 tint{1.0f};
    int fontSize = 0;
    // The button holding the current press, by its place in the pass and its label, so
    // that the same button finds it again in the pass of the release.
    bool haveHot = false;
    size_t hotIndex = 0;
    std::string hotLabel;
    long hotFrame = -1;
};

PassState& st() {
    static PassState s;
    return s;
}

void startPass(long frame) {
    auto& s = st();
    s.buttons.clear();
    s.frame = frame;
    s.tint = Vec4(1.0f);
    // A new press belongs to whichever button of this pass takes it, not to an old one.
    if (pointer::state().pressFrame == frame) s.haveHot = false;
}

}  // namespace

void beginPass() { startPass(pointer::currentFrame()); }

void resetStyle() {
    auto& s = st();
    s = PassState{};
}

bool Button(Rect r, const std::string& label) {
    auto& s = st();
    long now = pointer::currentFrame();
    if (s.frame != now) startPass(now);

    ButtonRecord rec{label, r, s.tint, s.fontSize};
    size_t index = s.buttons.size();
    const auto& p = pointer::state();
    if (!Input::blocked()) {
        // A press that a pointer layer (a banner) took was never this button's.
        if (p.pressFrame == now && s.hotFrame != now && !p.pressTaken && r.contains(p.pressPosition)) {
            s.haveHot = true;
            s.hotIndex = index;
            s.hotLabel = label;
            s.hotFrame = now;
        }
        bool isHot = s.haveHot && s.hotIndex == index && s.hotLabel == label;
        rec.hot = isHot && p.down;
        if (isHot && p.releaseFrame == now && p.releaseFrame >= p.pressFrame) {
            s.haveHot = false;
            rec.clicked = r.contains(p.releasePosition);
        }
    } else {
        // Whatever press was under way ends under the ad.
        s.haveHot = false;
    }
    s.buttons.push_back(rec);
    return rec.clicked;
}

void setColor(Vec4 tint) { st().tint = tint; }
Vec4 color() { return st().tint; }
void setButtonFontSize(int px) { st().fontSize = px < 0 ? 0 : px; }
int buttonFontSize() { return st().fontSize; }

const std::vector<ButtonRecord>& lastPass() { return st().buttons; }

const ButtonRecord* findButton(const std::string& label) {
    for (auto& b : st().buttons)
        if (b.label == label) return &b;
    return nullptr;
}

}  // namespace rp::GUI
