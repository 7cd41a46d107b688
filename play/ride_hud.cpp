#include "play/ride_hud.h"

#include <cmath>

#include <fmt/format.h>

#include "play/course_road.h"
#include "play/free_mode_game_manager.h"
#include "play/get_points.h"
#include "bike/bike_controller.h"

void RideHud::Reflect(rp::ClassBuilder<RideHud>& c) {
    c.field("speed", &RideHud::speed)
        .field("progress", &RideHud::progress)
        .field("cue", &RideHud::cue)
        .field("cueSeconds", &RideHud::cueSeconds)
        .state("cued", &RideHud::cued);
}
RP_COMPONENT(RideHud)

void RideHud::Update() {
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    if (!m || !m->Loader) return;
    rp::GameObject& bike = *m->Loader;
    // The start is where the bike stands under the objective dialog, before it may move.
    if (!started_) {
        started_ = true;
        start_ = bike.position();
    }
    if (auto* bc = bike.GetComponent<rp::BikeController>(); bc && speed)
        speed->text = fmt::format("{} km/h", static_cast<int>(std::lround(std::abs(bc->speed))));
    if (progress && m->FinalPoint) {
        float done = 0.0f;
        if (const CourseRoad* road = CourseRoad::find(); road && road->points.size() >= 2) {
            // Along the road, which bends and doubles back where the straight line from the
            // start to the end would run the bar backwards.
            if (endS_ < 0.0f) {
                startS_ = road->distanceAlong(start_);
                endS_ = road->distanceAlong(m->FinalPoint->position());
            }
            courseS_ = road->distanceAlong(bike.position(), courseS_);
            // Far off the line near its last place (a rescue, a tester's move): the whole course.
            rp::Vec3 off = road->pointAt(courseS_) - bike.position();
            if (glm::length(rp::Vec3(off.x, 0.0f, off.z)) > 12.0f) courseS_ = road->distanceAlong(bike.position());
            if (endS_ - startS_ > 1e-3f) done = (courseS_ - startS_) / (endS_ - startS_);
        } else {
            rp::Vec3 line = m->FinalPoint->position() - start_;
            line.y = 0.0f;
            float length = glm::length(line);
            done = length > 1e-3f ? glm::dot(bike.position() - start_, line / length) / length : 0.0f;
        }
        progress->minValue = 0.0f;
        progress->maxValue = 1.0f;
        progress->setValue(std::clamp(done, 0.0f, 1.0f));
    }
    GetPoints* holder = GetPoints::instance.get();
    if (!cued && m->check && holder && m->scoress > 0 && holder->score >= m->scoress) {
        cued = true;
        cueLeft_ = cueSeconds;
        if (cue) cue->SetActive(true);
    }
    if (cueLeft_ > 0.0f) {
        cueLeft_ -= rp::Time::deltaTime();
        if (cueLeft_ <= 0.0f && cue) cue->SetActive(false);
    }
}
