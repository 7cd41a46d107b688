/*
 * Passes screen and application requests to the installed backend, or to a headless one made on
 * first use. The choice is made at each call, so a newly installed backend serves the very next
 * request.
 */
#include "engine/device.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace rp {
namespace {
// Not owned: whoever installs a backend keeps it alive until it is replaced or reset with nullptr.
DeviceBackend* gBackend = nullptr;
}

HeadlessDevice& headlessDevice() {
    static HeadlessDevice d;
    return d;
}

void setDeviceBackend(DeviceBackend* d) { gBackend = d; }
DeviceBackend& device() { return gBackend ? *gBackend : headlessDevice(); }

bool isWebAddress(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!starts("http://") && !starts("https://")) return false;
    // Without the unsigned cast, UTF-8 bytes could count as negative and be refused as control
    // characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

bool HeadlessDevice::openURL(const std::string& url) {
    openedURLs.push_back(url);
    return true;
}

namespace Screen {
int width() { return device().width(); }
int height() { return device().height(); }
void setSleepTimeout(int t) { device().setSleepTimeout(t); }
void setOrientation(Orientation o) { device().setOrientation(o); }
}  // namespace Screen

namespace Application {
void OpenURL(const std::string& url) {
    if (!isWebAddress(url)) {
        log::line("OpenURL refused: not an http or https address: " + url);
        return;
    }
    device().openURL(url);
}
void Quit() {
    if (Engine* e = Engine::tryCurrent()) e->quit();
}
}  // namespace Application

}  // namespace rp
