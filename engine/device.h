#pragma once
// Screen and device: the screen size, the orientation request, the sleep timeout, opening a
// web address and quitting. A backend provides them; without one (headless) the screen is
// 1280 × 720 and requests are only recorded.
#include <string>
#include <vector>

namespace rp {

enum class Orientation { Portrait, LandscapeLeft, LandscapeRight, Auto };

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setSleepTimeout(int timeout) = 0;
    virtual void setOrientation(Orientation o) = 0;
    // Hands an http or https address to the platform's browser; false if refused.
    virtual bool openURL(const std::string& url) = 0;
};

// The headless device: a fixed size that tests may change, and a record of every request.
class HeadlessDevice : public DeviceBackend {
public:
    int width() const override { return width_; }
    int height() const override { return height_; }
    void setSleepTimeout(int t) override { sleepTimeout = t; }
    void setOrientation(Orientation o) override { orientation = o; }
    bool openURL(const std::string& url) override;
    void setSize(int w, int h) {
        width_ = w;
        height_ = h;
    }
    int sleepTimeout = 0;
    Orientation orientation = Orientation::Auto;
    std::vector<std::string> openedURLs;

private:
    int width_ = 1280;
    int height_ = 720;
};

// Installs a backend (the window's); nullptr goes back to the built-in headless device.
void setDeviceBackend(DeviceBackend* d);
DeviceBackend& device();
HeadlessDevice& headlessDevice();

// Only web addresses may be opened: anything else could start a program or open a file.
bool isWebAddress(const std::string& url);

namespace Screen {
inline constexpr int kNeverSleep = -1;
int width();
int height();
void setSleepTimeout(int timeout);
void setOrientation(Orientation o);
}  // namespace Screen

namespace Application {
void OpenURL(const std::string& url);
void Quit();
}  // namespace Application

}  // namespace rp
