#include "play/bike_rescue.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "bike/bike_controller.h"
#include "bike/bike_follow_camera.h"
#include "bike/touch_drive_button.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "play/course_road.h"
#include "play/free_mode_game_manager.h"

namespace {

using rp::Vec3;

// Upright this little (the up axis this close to level) the bike is on its side or roof.
constexpr float kLying = 0.35f;
// Facing more than this far round from the course's way counts as facing back along it.
constexpr float kWrongWay = -0.3f;
// The road's line is at its surface: the bike is set down this little above it.
constexpr float kAbove = 0.1f;
// Farther than this from the line near its last place, the bike is looked for along the whole course.
constexpr float kLost = 12.0f;

float horizontalDistance(Vec3 a, Vec3 b) { return glm::length(Vec3(a.x - b.x, 0.0f, a.z - b.z)); }

rp::GameObject* bikeOf(const FreeModeGameManager* m) { return m && m->Loader ? m->Loader.get() : nullptr; }

// Width of the road at course distance `s`, from the line's nearest frame (0 over a gap).
float widthAt(const CourseRoad& road, float s) {
    if (road.points.empty() || road.width.size() != road.points.size()) return 0.0f;
    Vec3 p = road.pointAt(s);
    size_t best = 0;
    float nearest = 1e30f;
    for (size_t i = 0; i < road.points.size(); ++i) {
        float d = glm::length(road.points[i] - p);
        if (d < nearest) {
            nearest = d;
            best = i;
        }
    }
    return road.width[best];
}

}  // namespace

void BikeRescue::Reflect(rp::ClassBuilder<BikeRescue>& c) {
    c.field("stuckSeconds", &BikeRescue::stuckSeconds)
        .field("stuckSpeed", &BikeRescue::stuckSpeed)
        .field("lyingSeconds", &BikeRescue::lyingSeconds)
        .field("wrongWaySeconds", &BikeRescue::wrongWaySeconds)
        .field("wrongWaySpeed", &BikeRescue::wrongWaySpeed)
        .field("wrongWayMetres", &BikeRescue::wrongWayMetres)
        .field("backOff", &BikeRescue::backOff)
        .field("fadeSeconds", &BikeRescue::fadeSeconds)
        .field("fade", &BikeRescue::fade)
        .state("rescues", &BikeRescue::rescues)
        .state("onRoadAt", &BikeRescue::onRoadAt)
        .state("farthest", &BikeRescue::farthest)
        .method("Rescue", &BikeRescue::Rescue);
}
RP_COMPONENT(BikeRescue)

bool BikeRescue::riding() const {
    const FreeModeGameManager* m = FreeModeGameManager::instance.get();
    if (!m || !m->check || !bikeOf(m)) return false;
    // The touch controls are up exactly while the ride is on: the pause panel and the finish
    // view take them away.
    if (!m->controls || !m->controls->activeInHierarchy()) return false;
    if (m->pauseMenu && m->pauseMenu->activeSelf()) return false;
    if (m->Loading && m->Loading->activeSelf()) return false;
    return rp::Time::timeScale() > 0.0f;
}

void BikeRescue::Update() {
    float dt = rp::Time::deltaTime();
    if (fadeLeft_ > 0.0f) fadeLeft_ = std::max(0.0f, fadeLeft_ - dt);
    if (fade) {
        fade->color.a = fadeSeconds > 0.0f ? fadeLeft_ / fadeSeconds : 0.0f;
        if (fade->go().activeSelf() != (fadeLeft_ > 0.0f)) fade->go().SetActive(fadeLeft_ > 0.0f);
    }
    if (!riding()) {
        stuck_ = lying_ = wrongWay_ = 0.0f;
        return;
    }
    if (rp::Input::GetKeyDown("R") || rp::Input::GetKeyDown("Backspace")) {
        putBack("asked");
        return;
    }
    watch(dt);
}

void BikeRescue::Rescue() {
    if (riding()) putBack("asked");
}

void BikeRescue::watch(float dt) {
    rp::GameObject* bike = bikeOf(FreeModeGameManager::instance.get());
    CourseRoad* road = CourseRoad::find();
    auto* rb = bike ? bike->GetComponent<rp::Rigidbody>() : nullptr;
    auto* bc = bike ? bike->GetComponent<rp::BikeController>() : nullptr;
    if (!road || !rb || !bc || road->length() <= 0.0f) return;
    Vec3 p = bike->position();
    // Near where it was last on the road; anywhere along the course when that is far off (a
    // long jump, a stretch off the road, a bike put elsewhere by a tester).
    float s = road->distanceAlong(p, onRoadAt);
    if (horizontalDistance(p, road->pointAt(s)) > kLost) s = road->distanceAlong(p);
    Vec3 line = road->pointAt(s);
    float across = horizontalDistance(p, line);
    bool upright = glm::dot(bike->up(), rp::kUp) >= kLying;
    // On the road: on its wheels, within the kerbs, at the road's height.
    if (bc->grounded && upright && std::abs(p.y - line.y) < 1.5f && across < 0.5f * widthAt(*road, s) + 0.3f) {
        onRoadAt = s;
        farthest = std::max(farthest, s);
    }

    float throttle = rp::TouchDriveButton::combined().throttle;
    bool hardlyMoving = glm::length(rb->velocity()) < stuckSpeed;
    stuck_ = throttle > 0.5f && hardlyMoving ? stuck_ + dt : 0.0f;
    lying_ = !upright ? lying_ + dt : 0.0f;
    Vec3 heading = bike->forward();
    heading.y = 0.0f;
    const Vec3 course = road->forwardAt(s);
    bool facingBack = glm::length(heading) > 0.3f && glm::dot(glm::normalize(heading), course) < kWrongWay;
    bool ridingBack = facingBack && -glm::dot(rb->velocity(), course) > wrongWaySpeed;
    wrongWay_ = ridingBack ? wrongWay_ + dt : 0.0f;
    bool farBack = farthest - s > wrongWayMetres;
    if (stuck_ >= stuckSeconds)
        putBack("stuck");
    else if (lying_ >= lyingSeconds)
        putBack("upset");
    else if (wrongWay_ >= wrongWaySeconds && farBack)
        putBack("wrong way");
}

void BikeRescue::putBack(const char* why) {
    rp::GameObject* bike = bikeOf(FreeModeGameManager::instance.get());
    CourseRoad* road = CourseRoad::find();
    auto* rb = bike ? bike->GetComponent<rp::Rigidbody>() : nullptr;
    if (!road || !rb || road->length() <= 0.0f) return;
    float from = onRoadAt >= 0.0f ? onRoadAt : road->distanceAlong(bike->position());
    float s = std::max(0.0f, from - backOff);
    // Not over a gap: back to where there is road.
    while (s > 0.0f && widthAt(*road, s) <= 0.0f) s = std::max(0.0f, s - 1.0f);
    Vec3 f = road->forwardAt(s);
    Vec3 at = road->pointAt(s) + Vec3(0.0f, kAbove, 0.0f);
    rb->Teleport(at, glm::angleAxis(std::atan2(f.x, f.z), rp::kUp));
    rb->setVelocity(Vec3(0.0f));
    rb->setAngularVelocity(Vec3(0.0f));
    if (auto* bc = bike->GetComponent<rp::BikeController>()) {
        bc->SpinWheels(0.0f);
        bc->lyingTime = 0.0f;
    }
    if (auto* cam = rp::Engine::current().findComponent<rp::BikeFollowCamera>()) cam->Snap();
    onRoadAt = s;
    stuck_ = lying_ = wrongWay_ = 0.0f;
    fadeLeft_ = fadeSeconds;
    ++rescues;
    rp::log::line(fmt::format("rescue ({}) at {:.0f} m", why, s));
}
