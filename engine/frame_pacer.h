#pragma once
// A module that paces windowed runs (the window). Once before each windowed frame:
// waits as long as the frame-rate cap asks (swap intervals are not honoured everywhere) and
// returns the seconds of real time the coming frame stands for, i.e. the time since the
// previous call, kept within sane bounds (a stall after a breakpoint should not become a
// ten-second frame). The app hands that to Engine::setFrameTime.
namespace rp {

class FramePacer {
public:
    virtual ~FramePacer() = default;
    virtual double measureFrame() = 0;
};

}  // namespace rp
