#pragma once
// The platform's dialog and toast plugin, simulated: short and long toasts drawn over
// everything, and native-looking dialogs with one to three buttons, an icon name and a tag.
// A pressed button is reported as a positive, negative or neutral event carrying the tag.
//
// DialogPlugin::get() is the plugin itself and always there; DialogPluginBinding is the
// component a scene holds to reach it (the developer screens go through its Instance()).
// Toasts and dialogs queue: one toast and one dialog show at a time, in the order asked.
#include <deque>
#include <functional>
#include <string>

#include "sdks/sdk_event.h"
#include "engine/engine.h"
#include "engine/pointer_layer.h"

namespace rp {

enum class DialogButton { Positive, Negative, Neutral };

struct DialogRequest {
    int buttons = 1;  // 1 to 3: positive, then negative, then neutral
    std::string title, message;
    std::string positive, negative, neutral;
    std::string icon;  // a texture name; empty for none
    std::string tag;
};

struct Toast {
    std::string message;
    double duration = 0;
    double shownAt = 0;
};

class DialogPlugin {
public:
    static constexpr double kShortToastSeconds = 2.0;
    static constexpr double kLongToastSeconds = 3.5;
    using Clock = std::function<double()>;

    static DialogPlugin& get();

    void ShowToast(const std::string& message);
    void ShowLongToast(const std::string& message);
    void ShowDialog(const std::string& title, const std::string& message, const std::string& positive,
                    const std::string& icon, const std::string& tag);
    void ShowDialog(const std::string& title, const std::string& message, const std::string& positive,
                    const std::string& negative, const std::string& icon, const std::string& tag);
    void ShowDialog(const std::string& title, const std::string& message, const std::string& positive,
                    const std::string& negative, const std::string& neutral, const std::string& icon,
                    const std::string& tag);

    // What shows now; nullptr when nothing does. Toasts time out on the plugin's clock.
    const Toast* currentToast();
    const DialogRequest* currentDialog() const { return dialogs_.empty() ? nullptr : &dialogs_.front(); }
    size_t queuedToasts() { return currentToast() ? toasts_.size() : 0; }
    // The player pressed a button of the dialog showing; false if none shows or it has no such button.
    bool press(DialogButton b);

    adsim::SdkEvent<const std::string&> onPositive;
    adsim::SdkEvent<const std::string&> onNegative;
    adsim::SdkEvent<const std::string&> onNeutral;

    // The default clock is the engine's unscaled time: toasts run out while the game is frozen.
    void setClock(Clock c) { clock_ = std::move(c); }
    double now() const;
    void reset();  // tests: forget every toast, dialog, listener and clock

private:
    void addToast(const std::string& message, double seconds);
    Clock clock_;
    std::deque<Toast> toasts_;
    std::deque<DialogRequest> dialogs_;
};

// Draws the toast and the dialog showing, over everything, in the GUI pass. A dialog is
// modal, as a native one is: while it shows, the pointer reaches nothing beneath it, ads
// included (the module is a pointer layer made after the ads'); its own buttons are ImGui's,
// fed from the same pointer.
class DialogModule : public EngineModule, public ui::PointerLayer {
public:
    DialogModule();
    ~DialogModule() override;
    DialogModule(const DialogModule&) = delete;
    DialogModule& operator=(const DialogModule&) = delete;
    void guiEnd() override;
    std::string at(Vec2 px) override;
    void click(Vec2, Vec2) override {}
};

class DialogPluginBinding : public Component {
public:
    static void Reflect(ClassBuilder<DialogPluginBinding>& c);
    static DialogPluginBinding* Instance() { return instance.get(); }

    void Awake() override;
    void OnDestroy() override;

    void ShowToast(const std::string& message) { DialogPlugin::get().ShowToast(message); }
    void ShowLongToast(const std::string& message) { DialogPlugin::get().ShowLongToast(message); }
    void ShowDialog(const std::string& title, const std::string& message, const std::string& positive,
                    const std::string& icon, const std::string& tag) {
        DialogPlugin::get().ShowDialog(title, message, positive, icon, tag);
    }
    void ShowDialog(const std::string& title, const std::string& message, const std::string& positive,
                    const std::string& negative, const std::string& icon, const std::string& tag) {
        DialogPlugin::get().ShowDialog(title, message, positive, negative, icon, tag);
    }
    void ShowDialog(const std::string& title, const std::string& message, const std::string& positive,
                    const std::string& negative, const std::string& neutral, const std::string& icon,
                    const std::string& tag) {
        DialogPlugin::get().ShowDialog(title, message, positive, negative, neutral, icon, tag);
    }

private:
    static Ref<DialogPluginBinding> instance;
};

}  // namespace rp
