#include "play/guide_arrow.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/physics.h"
#include "play/course_road.h"
#include "play/free_mode_game_manager.h"
#include "play/next_position.h"

void GuideArrow::Reflect(rp::ClassBuilder<GuideArrow>& c) {
    c.field("pointer", &GuideArrow::pointer)
        .field("ahead", &GuideArrow::ahead)
        .field("height", &GuideArrow::height)
        .field("lookAhead", &GuideArrow::lookAhead)
        .field("lookSeconds", &GuideArrow::lookSeconds)
        .field("lookFarthest", &GuideArrow::lookFarthest)
        .field("faceCamera", &GuideArrow::faceCamera)
        .state("aim", &GuideArrow::aim)
        .state("aimPoint", &GuideArrow::aimPoint)
        .state("heading", &GuideArrow::heading);
}
RP_COMPONENT(GuideArrow)

namespace {
// Farther than this from the line near its last place, the bike is looked for along the whole course.
constexpr float kLost = 12.0f;

rp::Vec3 flat(rp::Vec3 v) {
    v.y = 0.0f;
    return v;
}
}  // namespace

void GuideArrow::Start() {
    // The gates lie along the course in the order the scene holds them.
    rp::Engine::current().forEachObject([this](rp::GameObject& o) {
        if (o.GetComponent<NextPosition>()) gates_.emplace_back(&o);
    });
    if (rp::GameObject* bike = go().parent()) start_ = bike->position();
}

void GuideArrow::LateUpdate() {
    rp::GameObject* bike = go().parent();
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    if (!bike || !pointer || !m || !m->FinalPoint) return;
    const rp::Vec3 here = bike->position();
    rp::Vec3 line = flat(m->FinalPoint->position() - start_);
    line = glm::length(line) > 1e-3f ? glm::normalize(line) : rp::kForward;

    rp::Vec3 fwd = flat(bike->forward());
    fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : line;
    rp::Vec3 place = here + fwd * ahead + rp::Vec3(0.0f, height, 0.0f);

    aim = m->FinalPoint;
    aimPoint = m->FinalPoint->position();
    const CourseRoad* road = CourseRoad::find();
    if (road && road->points.size() < 2) road = nullptr;
    if (road) {
        courseS_ = road->distanceAlong(here, courseS_);
        // Far from the line where it was looked for: the bike was put elsewhere (a rescue, a
        // tester), so look along the whole course.
        if (glm::length(flat(road->pointAt(courseS_) - here)) > kLost) courseS_ = road->distanceAlong(here);
        if (rp::GameObject* next = road->nextGate(courseS_ - 1.0f)) aim = next;
        float speed = 0.0f;
        if (auto* rb = bike->GetComponent<rp::Rigidbody>()) speed = glm::length(flat(rb->velocity()));
        float look = std::min(ahead + lookAhead + lookSeconds * speed, lookFarthest);
        // The end point stands on the line, which runs on through it into the run-off: near
        // it, the arrow points through it, never back at it from a pointer already past it.
        aimPoint = road->pointAt(courseS_ + look);
        // Over the road in front rather than over the kerb a bike turned toward it heads for,
        // where it would be lost against the kerb and the scenery; and above the road's own
        // height there, which on a climb rises past the bike's.
        rp::Vec3 way = road->forwardAt(courseS_);
        if (glm::dot(fwd, way) > 0.0f) fwd = glm::normalize(fwd + way);
        place = here + fwd * ahead;
        place.y = std::max(here.y, road->pointAt(courseS_ + ahead).y) + height;
    } else {
        // No line to follow: the next gate not yet passed that is still ahead (a gate jumped
        // over is left behind, not pointed back to).
        auto along = [&](rp::Vec3 p) { return glm::dot(p - start_, line); };
        for (const auto& g : gates_)
            if (g && g->activeInHierarchy() && along(g->position()) > along(here) - 1.0f) {
                aim = g;
                break;
            }
        aimPoint = aim->position();
    }

    pointer->setPosition(place);
    rp::Vec3 to = flat(aimPoint - place);
    if (glm::length(to) < 1e-3f) return;
    heading = glm::normalize(to);
    // Its face turned part way toward the camera, the direction laid into that face: a flat
    // arrow pointing away from a low chase camera would be seen edge on, one tipped about its
    // own crosswise axis edge on as soon as it points across the road.
    rp::Vec3 face = rp::kUp, along = heading;
    if (rp::Camera* cam = rp::Camera::main()) {
        rp::Vec3 sight = cam->go().position() - place;
        // Never its underside, even to a camera below it.
        sight.y = std::max(sight.y, 0.0f);
        if (glm::length(sight) > 1e-3f) {
            rp::Vec3 f = glm::normalize(glm::mix(rp::kUp, glm::normalize(sight), std::clamp(faceCamera, 0.0f, 1.0f)));
            rp::Vec3 a = heading - f * glm::dot(heading, f);
            // The road straight down the line of sight: it lies flat instead.
            if (glm::length(a) > 0.2f) face = f, along = a;
        }
    }
    pointer->setRotation(rp::lookRotation(glm::normalize(along), face));
}
