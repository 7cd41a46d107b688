/*
 * Samples the ridden bike's pose at a fixed rate while the level clock runs, and replays a stored
 * ride as a see-through copy of a bike. Start reads the stored ride into best_ and builds the
 * copy; Update adds samples to ride_; LateUpdate poses the copy from best_ at the same clock
 * value. The course hash ties the two halves together: recording() writes it into the ride and
 * loadStored() gives decode the present one to check against. The level, the bikes and the finish
 * have to be set before Start, which reads them.
 */
#include "play/ghost_rider.h"

#include <cmath>
#include <functional>
#include <memory>

#include <fmt/format.h>

#include "bike/rider_pose.h"
#include "core/bests.h"
#include "core/catalogue.h"
#include "core/keys.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/prefs.h"
#include "play/course_road.h"

void GhostRider::Reflect(rp::ClassBuilder<GhostRider>& c) {
    c.field("opacity", &GhostRider::opacity)
        .field("level", &GhostRider::level)
        .field("bikes", &GhostRider::bikes)
        .field("bike", &GhostRider::bike)
        .field("finish", &GhostRider::finish)
        .state("clock", &GhostRider::clock)
        .state("clockRunning", &GhostRider::clockRunning)
        .state("replaying", &GhostRider::replaying)
        .state("samples", &GhostRider::samples);
}
RP_COMPONENT(GhostRider)

namespace {
// A part of the bike that belongs to the ride, not to its looks: the guide arrow, the finish
// view's camera.
bool ridesAlong(const rp::GameObject& o) {
    bool found = false;
    const_cast<rp::GameObject&>(o).visit([&](rp::GameObject& g) {
        if (g.GetComponent("GuideArrow") || g.GetComponent<rp::Camera>()) found = true;
    });
    return found;
}

// Hashes the elements' raw bytes, with h carried in and out, so the order of calls shapes the
// result as much as the values do. T must be plain data without padding or pointers, or equal
// lists could hash differently.
template <class T>
void hashList(std::uint64_t& h, const std::vector<T>& v) {
    h = ghost::hashBytes(v.data(), v.size() * sizeof(T), h);
}
}  // namespace

// Changing what is hashed here, or its order, gives an unchanged course a new hash, so rides
// stored before would no longer match it. With neither a road nor a finish the result is just the
// start value.
std::uint64_t GhostRider::courseHash() const {
    std::uint64_t h = ghost::kHashStart;
    if (const CourseRoad* road = CourseRoad::find()) {
        hashList(h, road->points);
        hashList(h, road->bank);
        hashList(h, road->width);
        hashList(h, road->kerb);
        hashList(h, road->material);
        if (road->finish) {
            const rp::Vec3 at = road->finish->position();
            h = ghost::hashBytes(&at, sizeof at, h);
        }
    }
    if (finish) {
        const rp::Vec3 at = finish->position();
        h = ghost::hashBytes(&at, sizeof at, h);
    }
    return h;
}

void GhostRider::Start() { loadStored(); }

void GhostRider::loadStored() {
    std::string why;
    // On any outcome but Ok the method returns before a copy is built, so look_ stays null and
    // LateUpdate has nothing to do.
    switch (ghost::decode(rp::PlayerPrefs::GetString(bests::ghostKey(level)), courseHash(), best_, &why)) {
    case ghost::Read::Ok: break;
    case ghost::Read::Missing: return;
    default: rp::log::line(fmt::format("Ghost of Level{} ignored: {}", level, why)); return;
    }
    // The bike that rode it, as this level carries it; a number it does not carry rides the
    // player's own bike's looks.
    rp::GameObject* looks = bike.get();
    // Bike numbers count from 1: bike 3 is bikes[2]. The lower bound also catches 0, which
    // recording() writes for a bike that is not in the list.
    if (best_.bike >= 1 && static_cast<size_t>(best_.bike) <= bikes.size() && bikes[static_cast<size_t>(best_.bike) - 1])
        looks = bikes[static_cast<size_t>(best_.bike) - 1].get();
    if (!looks) return;
    buildLook(*looks);
    replaying = true;
    rp::log::line(fmt::format("Ghost of Level{}: {} s on bike {}", level, std::lround(best_.length()), best_.bike));
}

// Copies the children of the given bike, level by level, under a new root named "Ghost", and notes
// on the way which copies are the rider and its upper body, so that LateUpdate can lean them.
// Anything drawn by the bike's top object itself is not copied.
void GhostRider::buildLook(rp::GameObject& from) {
    const rp::RiderPose* pose = from.GetComponentInChildren<rp::RiderPose>(true);
    const rp::GameObject* riderSource = pose ? &pose->go() : nullptr;
    const rp::GameObject* upperSource = pose ? pose->upper.get() : nullptr;
    // Only what is drawn: no body, no colliders, no behaviour.
    std::function<std::unique_ptr<rp::GameObject>(const rp::GameObject&)> copy =
        [&](const rp::GameObject& from) {
            auto to = std::make_unique<rp::GameObject>(from.name());
            to->setLocalPosition(from.localPosition());
            to->setLocalRotation(from.localRotation());
            to->setLocalScale(from.localScale());
            const auto* filter = from.GetComponent<rp::MeshFilter>();
            const auto* look = from.GetComponent<rp::MeshRenderer>();
            if (filter && look) {
                auto* f = to->AddComponent<rp::MeshFilter>();
                f->primitive = filter->primitive;
                f->size = filter->size;
                f->points = filter->points;
                f->segments = filter->segments;
                f->seed = filter->seed;
                f->bevel = filter->bevel;
                f->sharedMesh = filter->sharedMesh;  // the undented shape, whatever the ridden bike's looks like
                auto* r = to->AddComponent<rp::MeshRenderer>();
                // The paint keeps its colour, but its own alpha is replaced by the ghost's
                // opacity.
                r->color = rp::Vec4(rp::Vec3(look->color), opacity);
                r->texture = look->texture;
                r->textureScale = look->textureScale;
                r->worldTexture = look->worldTexture;
                r->castShadows = false;
                r->receiveShadows = look->receiveShadows;
                r->emissive = look->emissive;
                r->shine = look->shine;
            }
            for (const auto& child : from.children())
                if (!ridesAlong(*child)) to->addChild(copy(*child));
            if (!from.activeSelf()) to->SetActive(false);
            // The rest pose is kept because LateUpdate builds each frame's lean from it. The raw
            // pointer outlives the return: moving the unique_ptr into the parent does not move the
            // object it owns.
            if (&from == riderSource) rider_ = {to.get(), from.localRotation(), from.localPosition()};
            if (&from == upperSource) upper_ = {to.get(), from.localRotation(), from.localPosition()};
            return to;
        };
    rp::Engine& e = rp::Engine::current();
    rp::GameObject* root = e.createObject("Ghost");
    for (const auto& child : from.children())
        if (!ridesAlong(*child)) root->addChild(copy(*child));
    // The tree is complete before it is brought up, so no part is added to a ghost already
    // running.
    e.bringUp(*root);
    look_ = root;
}

ghost::Pose GhostRider::poseNow() const {
    ghost::Pose p;
    if (!bike) return p;
    p.position = bike->position();
    p.rotation = bike->rotation();
    if (const auto* rider = bike->GetComponentInChildren<rp::RiderPose>()) {
        p.riderRoll = rider->roll;
        p.riderPitch = rider->pitch;
    }
    return p;
}

// Sample number i stands for the time i / kRate, so no times are stored. The first call stores its
// pose as sample 0 whatever t is; later calls fill in the sample times reached since the last one.
// A second call at the same t adds nothing, since the loop needs t > lastT_, which also keeps the
// division below from being by zero.
void GhostRider::record(float t) {
    if (full_) return;
    const ghost::Pose now = poseNow();
    if (ride_.poses.empty()) {
        ride_.poses.push_back(now);
    } else {
        // The samples fall on the clock's twentieths, between the frames about them.
        for (float at = static_cast<float>(ride_.poses.size()) / ghost::kRate; at <= t && t > lastT_;
             at = static_cast<float>(ride_.poses.size()) / ghost::kRate) {
            // A ride that reaches the limit is given up whole, not cut short: full_ stops further
            // sampling and makes recording() return an empty string.
            if (ride_.poses.size() >= ghost::maxPoses()) {
                full_ = true;
                rp::log::line(fmt::format("Ghost: a ride of more than {} s is not kept", std::lround(ride_.length())));
                return;
            }
            // A slow frame can hold several samples. At 20 a second with 3 poses stored, a frame
            // from 0.10 to 0.22 s yields those for 0.15 and 0.20 s, with f about 0.42 and 0.83.
            const float f = std::clamp((at - lastT_) / (t - lastT_), 0.0f, 1.0f);
            ride_.poses.push_back({glm::mix(lastPose_.position, now.position, f),
                                   glm::slerp(lastPose_.rotation, now.rotation, f),
                                   lastPose_.riderRoll + (now.riderRoll - lastPose_.riderRoll) * f,
                                   lastPose_.riderPitch + (now.riderPitch - lastPose_.riderPitch) * f});
        }
    }
    // Kept even when no sample fell in this frame, as the next one blends from here.
    lastT_ = t;
    lastPose_ = now;
    samples = static_cast<int>(ride_.poses.size());
}

void GhostRider::Update() {
    if (clockRunning && bike) record(clock);
}

std::string GhostRider::recording() {
    if (clockRunning && bike) record(clock);
    if (full_ || ride_.poses.empty()) return {};
    // Stays 0 when the ridden bike is not in the list; if it is listed twice, the later number
    // wins.
    ride_.bike = 0;
    for (size_t i = 0; i < bikes.size(); ++i)
        if (bikes[i] && bikes[i] == bike) ride_.bike = static_cast<int>(i) + 1;
    ride_.course = courseHash();
    return ghost::encode(ride_);
}

void GhostRider::LateUpdate() {
    if (!look_) return;
    const float t = clock;
    // Once its ride is over the ghost has finished: it leaves the course.
    const bool show = ghost::shown() && t <= best_.length() + 1.0f;
    // The extra second leaves the ghost in view briefly at its end: a 60 s ride is hidden once the
    // clock passes 61.
    if (look_->activeSelf() != show) look_->SetActive(show);
    if (!show) return;
    const ghost::Pose p = ghost::poseAt(best_, t);
    look_->setPosition(p.position);
    look_->setRotation(p.rotation);
    // The rider sits as RiderPose (bike/rider_pose.cpp) would have placed it.
    if (rider_.object) {
        // Multiplying on the right turns the part about its own axis as it sits at rest. Starting
        // from the rest pose each frame keeps the lean from adding up.
        rider_.object->setLocalRotation(rider_.rest * glm::angleAxis(glm::radians(-p.riderRoll), rp::kForward));
        // The body also shifts sideways with the roll: 30 degrees gives 0.12 * 0.5 = 0.06.
        rider_.object->setLocalPosition(rider_.restPosition + rp::Vec3(0.12f * std::sin(glm::radians(p.riderRoll)), 0.0f, 0.0f));
    }
    if (upper_.object) upper_.object->setLocalRotation(upper_.rest * glm::angleAxis(glm::radians(p.riderPitch), rp::kRight));
}
