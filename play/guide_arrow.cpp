#include "play/guide_arrow.h"

#include <cmath>

#include "play/course_road.h"
#include "play/free_mode_game_manager.h"
#include "play/next_position.h"

void GuideArrow::Reflect(rp::ClassBuilder<GuideArrow>& c) {
    c.field("pointer", &GuideArrow::pointer)
        .field("ahead", &GuideArrow::ahead)
        .field("height", &GuideArrow::height)
        .field("tilt", &GuideArrow::tilt)
        .state("aim", &GuideArrow::aim);
}
RP_COMPONENT(GuideArrow)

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
    // The next gate: the first not yet passed that is still ahead along the course (a gate
    // jumped over is left behind, not pointed back to).
    rp::Vec3 line = m->FinalPoint->position() - start_;
    line.y = 0.0f;
    line = glm::length(line) > 1e-3f ? glm::normalize(line) : rp::kForward;
    auto along = [&](rp::Vec3 p) { return glm::dot(p - start_, line); };
    aim = m->FinalPoint;
    if (const CourseRoad* road = CourseRoad::find(); road && road->points.size() >= 2) {
        // Along the road's own line, which bends and doubles back where a straight line from
        // start to end would not.
        courseS_ = road->distanceAlong(here, courseS_);
        if (rp::GameObject* next = road->nextGate(courseS_ - 1.0f)) aim = next;
    } else {
        for (const auto& g : gates_)
            if (g && g->activeInHierarchy() && along(g->position()) > along(here) - 1.0f) {
                aim = g;
                break;
            }
    }
    rp::Vec3 fwd = bike->forward();
    fwd.y = 0.0f;
    fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : line;
    rp::Vec3 place = here + fwd * ahead + rp::Vec3(0.0f, height, 0.0f);
    rp::Vec3 to = aim->position() - place;
    to.y = 0.0f;
    pointer->setPosition(place);
    if (glm::length(to) > 1e-3f)
        pointer->setRotation(rp::lookRotation(glm::normalize(to)) * glm::angleAxis(glm::radians(tilt), rp::kRight));
}
