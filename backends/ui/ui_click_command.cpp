// The automation's click command: a TARGET's button, an immediate-mode button by label, or
// a pointer layer's own TARGET word (the simulated ads').
#include <optional>
#include <string>
#include <vector>

#include "engine/automation.h"
#include "engine/gui.h"
#include "engine/input.h"
#include "backends/ui/ui_internal.h"
#include "backends/ui/ui_module.h"

namespace rp {

namespace {

// Turns a typed backslash and n into a line break. Any other backslash stays as it is, including
// one at the very end, where there is no next character to look at.
std::string unescapeBreaks(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The reverse of `unescapeBreaks` for line breaks, so that an error message stays on one line.
std::string printable(const std::string& label) {
    std::string out;
    for (char c : label) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Presses the button at the place it had in the latest pass, then judges the click by the record
// that the next pass leaves. `word` must start with "gui:", which `click` has checked.
automation::Result clickGui(automation::Context& ctx, const std::string& word) {
    std::string label = word.substr(4);
    const GUI::ButtonRecord* rec = GUI::findButton(label);
    // The label is tried as typed first, so a button that really shows a backslash and an n is
    // found before one with a line break. `label` keeps the form that matched, for the second
    // search below.
    if (!rec) {
        label = unescapeBreaks(label);
        rec = GUI::findButton(label);
    }
    if (!rec)
        return automation::Result::error("click " + word + ": expected an immediate-mode button \"" + printable(label) +
                                         "\" in the latest GUI pass, found none");
    if (Input::blocked())
        return automation::Result::error("click " + word + ": expected a free screen, found it covered by a full-screen ad");
    // Copied out because `rec` points into the pass's list, which is cleared when the next pass
    // starts.
    Vec2 c = rec->rect.center();
    if (std::string over = ui::layerAt(c); !over.empty())
        return automation::Result::error("click " + word + ": expected the click to reach it, found it covered by " + over);
    // Press and release fall in the same frame: `GUI::Button` takes the press and then sees the
    // release within one call, so a single pass settles the click.
    ctx.runFrame([c] {
        ui::pointerDown(c);
        ui::pointerUp(c);
    });
    const GUI::ButtonRecord* after = GUI::findButton(label);
    if (!after)
        return automation::Result::error("click " + word + ": expected the button in the next GUI pass, found it not drawn");
    if (!after->clicked) {
        // The first button of a pass that contains the press takes it, so one drawn earlier over
        // the same point wins and is named here.
        for (auto& b : GUI::lastPass())
            if (b.clicked || b.rect.contains(c))
                return automation::Result::error("click " + word + ": expected the click to reach it, found it covered by \"" +
                                                 printable(b.label) + "\"");
        return automation::Result::error("click " + word + ": expected the click to reach it, found it moved away");
    }
    return automation::Result::ok();
}

// A layer's own TARGET word (`ad:banner`): found in the frame's input phase and pressed at
// its centre, where nothing but that layer may take the press.
automation::Result clickLayer(automation::Context& ctx, ui::PointerLayer& layer, const std::string& word) {
    // Set inside the frame and read after it; staying empty means the press was made.
    std::string refused;
    ctx.runFrame([&] {
        std::optional<Vec2> at = layer.targetPoint(word, &refused);
        if (!at) return;
        std::string over;
        // Compares the layer itself, not its name: another layer on top, or none taking the point,
        // refuses the click before anything is pressed.
        if (ui::layerTaking(*at, &over) != &layer) {
            refused = "expected it on top, found it covered by " + (over.empty() ? std::string("nothing") : over);
            return;
        }
        ui::pointerDown(*at);
        ui::pointerUp(*at);
    });
    if (!refused.empty()) return automation::Result::error("click " + word + ": " + refused);
    return automation::Result::ok();
}

// Tries "gui:" first, then the layers' prefixes in list order, and last a scene object, so a scene
// target whose word begins with one of those prefixes is not reached.
automation::Result click(automation::Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return automation::Result::error("click: expected one TARGET");
    const std::string& word = args[0];
    if (!UIModule::instance()) return automation::Result::error("click " + word + ": expected a UI module, found none");
    if (word.rfind("gui:", 0) == 0) return clickGui(ctx, word);
    for (ui::PointerLayer* layer : ui::pointerLayers()) {
        const std::string prefix = layer->targetPrefix();
        // An empty prefix would match every word, so a layer without one is passed over.
        if (!prefix.empty() && word.rfind(prefix, 0) == 0) return clickLayer(ctx, *layer, word);
    }
    std::string why;
    GameObject* obj = ctx.resolveTarget(word, &why);
    if (!obj) return automation::Result::error("click " + word + ": " + why);
    // Held as a `Ref` because the frame may destroy the object before the lambda runs; `get` is
    // then tested for null.
    Ref<GameObject> target = obj;
    // The checks and the press happen in the frame's input phase, against that frame's layout.
    std::string refused;
    ctx.runFrame([&] {
        GameObject* o = target.get();
        if (!o) {
            refused = word + " was destroyed";
            return;
        }
        // Asked within the frame, just before the press, so the answer and the centre below belong
        // to the same layout.
        refused = ui::whyNotClickable(*o);
        if (!refused.empty()) return;
        Vec2 c = ui::screenRect(*o).center();
        ui::pointerDown(c);
        ui::pointerUp(c);
    });
    if (!refused.empty()) return automation::Result::error("click " + word + ": expected a clickable button, found " + refused);
    return automation::Result::ok();
}

// Initialising this constant registers the command at program start; the lambda returns a value
// only because a constant needs one.
[[maybe_unused]] const bool kClickRegistered = [] {
    automation::registerCommand("click", click);
    return true;
}();

}  // namespace

}  // namespace rp
