// The keyboard and gamepad focus: which button the keys act on, moved by the arrows, the
// d-pad or the stick, pressed by Return, Space or the pad's A.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/input.h"
#include "backends/ui/ui_internal.h"
#include "backends/ui/ui_module.h"

namespace rp::ui {

namespace {

struct Focus {
    Ref<GameObject> object;
    bool shown = false;
    int stickDir = -1;  // the stick's direction already acted on; -1 at rest
};
Focus& focus() {
    static Focus f;
    return f;
}

constexpr float kStickPush = 0.5f;

// What the keys may reach: the buttons and toggles a pointer could click now, in drawing
// order. Whatever a dialog covers, an ad hides or a fade lets through is left out, so the
// focus stays inside the dialog in front.
std::vector<GameObject*> reachable() {
    std::vector<GameObject*> out;
    walkAll([&](GameObject& o, const Frame&, float) {
        if ((o.GetComponent<Button>() || o.GetComponent<Toggle>()) && whyNotClickable(o).empty()) out.push_back(&o);
        return true;
    });
    return out;
}

// Where the ring starts: the button the screen marks as its opening (PLAY, NEXT, a dialog's
// safe answer), else the first drawn (the top of a column, a dialog's only answer).
GameObject* opening(const std::vector<GameObject*>& all) {
    GameObject* best = all.empty() ? nullptr : all.front();
    int bestRank = 0;
    for (GameObject* o : all) {
        auto* b = o->GetComponent<Button>();
        if (b && b->focusOpening > bestRank) {
            best = o;
            bestRank = b->focusOpening;
        }
    }
    return best;
}

enum Dir { kUp, kDown, kLeft, kRight };

// The nearest in that direction, straight ahead counting more than off to a side.
GameObject* toward(GameObject* from, Dir d, const std::vector<GameObject*>& all) {
    Vec2 c = screenRect(*from).center();
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* o : all) {
        if (o == from) continue;
        Vec2 p = screenRect(*o).center() - c;
        float ahead = d == kUp ? -p.y : d == kDown ? p.y : d == kLeft ? -p.x : p.x;
        float aside = std::fabs(d == kUp || d == kDown ? p.x : p.y);
        // Within a cone ahead: a button level with this one is not "below" it.
        if (ahead < 1.0f || ahead * 4.0f < aside) continue;
        float score = ahead + 2.0f * aside;
        if (score < bestScore) {
            bestScore = score;
            best = o;
        }
    }
    return best;
}

int pressedDirection() {
    if (Input::GetKeyDown("Up")) return kUp;
    if (Input::GetKeyDown("Down")) return kDown;
    if (Input::GetKeyDown("Left")) return kLeft;
    if (Input::GetKeyDown("Right")) return kRight;
    // The stick moves the focus once each time it is pushed over, not once a frame.
    Input::DriveInput s = Input::deviceDrive();
    int dir = -1;
    if (s.throttle > kStickPush) dir = kUp;
    else if (s.throttle < -kStickPush) dir = kDown;
    else if (s.steer < -kStickPush) dir = kLeft;
    else if (s.steer > kStickPush) dir = kRight;
    int& last = focus().stickDir;
    if (dir == last) return -1;
    last = dir;
    return dir;
}

const char* pressedConfirm() {
    for (const char* k : {"Return", "Space", "PadA", "PadStart"})
        if (Input::GetKeyDown(k)) return k;
    return nullptr;
}

void press(GameObject& o) {
    if (auto* b = o.GetComponent<Button>()) b->Press();
    else if (auto* t = o.GetComponent<Toggle>()) t->Press();
}

}  // namespace

GameObject* focused() { return focus().shown && !Input::riding() ? focus().object.get() : nullptr; }

void setFocus(GameObject* o) {
    focus().object = o;
    focus().shown = o != nullptr;
}

void resetFocus() { focus() = Focus{}; }

void navigate() {
    Focus& f = focus();
    // A touch or a click hands the screen back to the pointer: no ring where the finger is.
    const auto& p = pointer::state();
    if (p.pressFrame == pointer::currentFrame()) f.shown = false;
    // On a ride the arrows steer the bike; under a full-screen ad nothing is reached. The
    // ring comes back once the ride stops (the pause panel) or the ad is gone.
    if (Input::riding()) f.stickDir = -1;
    if (Input::riding() || Input::blocked()) return;
    int dir = pressedDirection();
    bool tab = Input::GetKeyDown("Tab");
    const char* confirm = pressedConfirm();
    if (!f.shown && dir < 0 && !tab && !confirm) return;

    GameObject* at = f.object.get();
    bool stillThere = at && whyNotClickable(*at).empty();
    if (stillThere && f.shown && dir < 0 && !tab && !confirm) return;
    std::vector<GameObject*> all = reachable();
    if (!f.shown || !stillThere) {
        // The ring comes back, a dialog came up over it, or the screen changed: it starts on
        // the opening button. An arrow or Tab that brought it only shows where it is; Return
        // presses what it shows.
        at = opening(all);
        f.object = at;
        f.shown = at != nullptr;
        dir = -1;
        tab = false;
    }
    if (!at) return;
    if (dir >= 0) {
        if (GameObject* next = toward(at, static_cast<Dir>(dir), all)) at = next;
    } else if (tab) {
        auto it = std::find(all.begin(), all.end(), at);
        at = (it == all.end() || it + 1 == all.end()) ? all.front() : *(it + 1);
    }
    f.object = at;
    if (confirm) {
        // Acted on: the screen beneath must not take the same press for its own.
        Input::useKey(confirm);
        press(*at);
    }
}

}  // namespace rp::ui
