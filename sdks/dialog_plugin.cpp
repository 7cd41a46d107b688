/*
 * Queues toasts and dialogs and shows the front of each queue, so a request made while another is
 * up waits its turn. Toasts leave by time: there is no timer, and each call of currentToast()
 * drops those that have run out by now(). Dialogs leave only through press(), which raises the
 * matching event with the dialog's tag, or through reset(). The binding component registers itself
 * as the one scene instance, while the module answers pointer queries from the front dialog.
 */
#include "sdks/dialog_plugin.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/process_reset.h"

namespace rp {

DialogPlugin& DialogPlugin::get() {
    static DialogPlugin p;
    return p;
}

namespace {
[[maybe_unused]] const bool kResetRegistered = addProcessReset([] { DialogPlugin::get().reset(); });
}  // namespace

// With neither a clock set nor an engine running, time stays at 0 and toasts do not age.
double DialogPlugin::now() const {
    if (clock_) return clock_();
    Engine* e = Engine::tryCurrent();
    return e ? e->unscaledTime() : 0.0;
}

void DialogPlugin::addToast(const std::string& message, double seconds) {
    // Settle the queue first so a toast asked after the last one ran out starts now.
    const bool idle = currentToast() == nullptr;
    // The 0.0 of a waiting toast is a placeholder that currentToast() overwrites when the toast
    // reaches the front.
    toasts_.push_back({message, seconds, idle ? now() : 0.0});
}

void DialogPlugin::ShowToast(const std::string& message) { addToast(message, kShortToastSeconds); }
void DialogPlugin::ShowLongToast(const std::string& message) { addToast(message, kLongToastSeconds); }

const Toast* DialogPlugin::currentToast() {
    const double t = now();
    // Two 2 s toasts asked at time 10 run 10 to 12 and 12 to 14: a first look at 13 drops one and
    // returns the other, a look at 15 drops both.
    while (!toasts_.empty() && t - toasts_.front().shownAt >= toasts_.front().duration) {
        const double end = toasts_.front().shownAt + toasts_.front().duration;
        toasts_.pop_front();
        // The next one starts where the last one ended, not when somebody looks.
        if (!toasts_.empty()) toasts_.front().shownAt = end;
    }
    return toasts_.empty() ? nullptr : &toasts_.front();
}

void DialogPlugin::ShowDialog(const std::string& title, const std::string& message, const std::string& positive,
                              const std::string& icon, const std::string& tag) {
    // The values follow DialogRequest's field order, so the empty strings hold the places of the
    // negative and neutral labels.
    dialogs_.push_back({1, title, message, positive, "", "", icon, tag});
}

void DialogPlugin::ShowDialog(const std::string& title, const std::string& message, const std::string& positive,
                              const std::string& negative, const std::string& icon, const std::string& tag) {
    dialogs_.push_back({2, title, message, positive, negative, "", icon, tag});
}

void DialogPlugin::ShowDialog(const std::string& title, const std::string& message, const std::string& positive,
                              const std::string& negative, const std::string& neutral, const std::string& icon,
                              const std::string& tag) {
    dialogs_.push_back({3, title, message, positive, negative, neutral, icon, tag});
}

bool DialogPlugin::press(DialogButton b) {
    if (dialogs_.empty()) return false;
    // A button exists from a certain count up: Neutral needs 3, so on a two-button dialog it
    // returns false and the dialog stays queued.
    const int needed = b == DialogButton::Positive ? 1 : (b == DialogButton::Negative ? 2 : 3);
    if (dialogs_.front().buttons < needed) return false;
    // Off the queue before the listeners run: one of them may open the next dialog.
    const std::string tag = dialogs_.front().tag;
    dialogs_.pop_front();
    switch (b) {
        case DialogButton::Positive: onPositive.raise(tag); break;
        case DialogButton::Negative: onNegative.raise(tag); break;
        case DialogButton::Neutral: onNeutral.raise(tag); break;
    }
    return true;
}

void DialogPlugin::reset() {
    toasts_.clear();
    dialogs_.clear();
    onPositive = {};
    onNegative = {};
    onNeutral = {};
    clock_ = {};
}

// ---- the binding component -------------------------------------------------------------------

Ref<DialogPluginBinding> DialogPluginBinding::instance;

void DialogPluginBinding::Reflect(ClassBuilder<DialogPluginBinding>&) {}
RP_COMPONENT(DialogPluginBinding)

void DialogPluginBinding::Awake() {
    // One binding at a time; a second one in the same scene stays inert.
    if (instance) {
        log::line("DialogPluginBinding: another binding is already registered; '" + go().name() + "' is unused");
        return;
    }
    instance = this;
}

void DialogPluginBinding::OnDestroy() {
    // An inert second binding also gets here, and must not clear the registered one.
    if (instance.get() == this) instance = nullptr;
}

DialogModule::DialogModule() { ui::addPointerLayer(this); }
DialogModule::~DialogModule() { ui::removePointerLayer(this); }

std::string DialogModule::at(Vec2) {
    const DialogRequest* d = DialogPlugin::get().currentDialog();
    return d ? "the dialog \"" + d->title + "\"" : std::string();
}

}  // namespace rp
