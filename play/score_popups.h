#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

// Points float up from a scoring object the moment it scores ("+20"), so a player learns
// what gives points and how many. It watches the score holder: a rise in the score is placed
// where the hit's burst effect was put (the hit object's position), and one of `labels` (screen
// labels of the level's canvas, hidden until used) rises from there and fades.
class ScorePopups : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<ScorePopups>& c);
    std::vector<rp::Ref<rp::Text>> labels;
    float seconds = 1.1f;  // how long one floats
    float rise = 90.0f;    // reference units it rises over that time

    void LateUpdate() override;

private:
    struct Popup {
        rp::Vec3 at{0.0f};
        float age = 0.0f;
        bool live = false;
    };
    std::vector<Popup> popups_;
    int lastScore_ = -1;
    size_t next_ = 0;
};
