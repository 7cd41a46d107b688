// The automation's click command: a TARGET's button, or an immediate-mode button by label.
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/ui_internal.h"

namespace rp {

namespace {

// Turns each typed backslash-n pair into a real line break; a lone backslash, even at the end,
// stays as it is.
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

// The reverse of unescapeBreaks, so that an error message stays on one line.
std::string printable(const std::string& label) {
    std::string out;
    for (char c : label) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

automation::Result clickGui(automation::Context& ctx, const std::string& word) {
    // Drops the four characters of "gui:", which click has already checked.
    std::string label = word.substr(4);
    const GUI::ButtonRecord* rec = GUI::findButton(label);
    if (!rec) {
        // The label as typed goes first, so a button that really shows a backslash and an n can be
        // found. Only then is "Next\\nLevel" read as two lines.
        label = unescapeBreaks(label);
        rec = GUI::findButton(label);
    }
    if (!rec)
        return automation::Result::error("click " + word + ": expected an immediate-mode button \"" + printable(label) +
                                         "\" in the latest GUI pass, found none");
    if (Input::blocked())
        return automation::Result::error("click " + word + ": expected a free screen, found it covered by a full-screen ad");
    // Taken before the frame runs: the frame makes a new GUI pass, so the button is looked up
    // again afterwards rather than through rec.
    Vec2 c = rec->rect.center();
    ctx.runFrame([c] {
        ui::pointerDown(c);
        ui::pointerUp(c);
    });
    const GUI::ButtonRecord* after = GUI::findButton(label);
    if (!after)
        return automation::Result::error("click " + word + ": expected the button in the next GUI pass, found it not drawn");
    if (!after->clicked) {
        // Names a likely culprit: the first button of the pass that was clicked or that lies under
        // the point.
        for (auto& b : GUI::lastPass())
            if (b.clicked || b.rect.contains(c))
                return automation::Result::error("click " + word + ": expected the click to reach it, found it covered by \"" +
                                                 printable(b.label) + "\"");
        return automation::Result::error("click " + word + ": expected the click to reach it, found it moved away");
    }
    return automation::Result::ok();
}

automation::Result click(automation::Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return automation::Result::error("click: expected one TARGET");
    const std::string& word = args[0];
    if (!UIModule::instance()) return automation::Result::error("click " + word + ": expected a UI module, found none");
    // Immediate-mode buttons are not scene objects, so they must branch off before resolveTarget.
    if (word.rfind("gui:", 0) == 0) return clickGui(ctx, word);
    std::string why;
    GameObject* obj = ctx.resolveTarget(word, &why);
    if (!obj) return automation::Result::error("click " + word + ": " + why);
    // The frame may destroy the object before the press, so it is held by Ref and asked for again
    // inside.
    Ref<GameObject> target = obj;
    // The checks and the press happen in the frame's input phase, against that frame's layout.
    std::string refused;
    ctx.runFrame([&] {
        GameObject* o = target.get();
        if (!o) {
            refused = word + " was destroyed";
            return;
        }
        // An empty answer means clickable; the text is carried out of the frame and reported
        // below.
        refused = ui::whyNotClickable(*o);
        if (!refused.empty()) return;
        Vec2 c = ui::screenRect(*o).center();
        ui::pointerDown(c);
        ui::pointerUp(c);
    });
    if (!refused.empty()) return automation::Result::error("click " + word + ": expected a clickable button, found " + refused);
    return automation::Result::ok();
}

// The initialiser does the work: the command is registered during static initialisation, and the
// constant is not read.
[[maybe_unused]] const bool kClickRegistered = [] {
    automation::registerCommand("click", click);
    return true;
}();

}  // namespace

}  // namespace rp
