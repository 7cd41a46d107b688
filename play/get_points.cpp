#include "play/get_points.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/catalogue.h"
#include "core/scene_refs.h"
#include "core/score_event.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"

rp::Ref<GetPoints> GetPoints::instance;

void GetPoints::Reflect(rp::ClassBuilder<GetPoints>& c) {
    c.staticField("instance", &GetPoints::instance)
        .state("score", &GetPoints::score)
        .field("foot", &GetPoints::foot)
        .field("tri", &GetPoints::tri)
        .field("prefab", &GetPoints::prefab)
        .state("i", &GetPoints::i)
        .state("temp", &GetPoints::temp)
        .method("playClickSound", &GetPoints::playClickSound);
}
RP_COMPONENT(GetPoints)

namespace {
using scene_refs::setActive;
// How far to the side of the bike (m, centre to centre) a scoring object it passes is taken.
// A bike touches a small one only within about 0.7 m, and at 60 km/h a person's tap moves it
// a metre or more: the reach lets a rider who swerves for an object take it without threading
// it exactly. Along the bike the reach is its own length; up and down, about level with it.
constexpr float kReachAside = 1.4f;
constexpr float kReachAlong = 1.1f;
constexpr float kReachHeight = 1.5f;
constexpr float kReachFrom = 1.0f;  // m/s: a bike standing by an object does not take it
// A thing taken beside the bike is knocked off to that side, falling behind the bike: thrown
// ahead, it would land in the bike's path again.
constexpr float kKnockAhead = 0.6f;
constexpr float kKnockAside = 0.4f;
constexpr float kKnockUp = 0.15f;
constexpr float kStruckWithin = 0.4f;  // m aside
void freeBody(rp::GameObject& obj) {
    if (auto* body = obj.GetComponent<rp::Rigidbody>()) body->setKinematic(false);
}
}  // namespace

void GetPoints::Awake() {
    score = 0;
    instance = this;
}

// Every bike of the level carries a holder and all of them are created with the scene, the
// hidden ones too; the bike the manager shows is the one that scores, so it takes over here.
void GetPoints::OnEnable() { instance = this; }

void GetPoints::Start() {
    scorable_.clear();
    for (const auto& t : catalogue::get()->scoring)
        if (t.points > 0)
            for (rp::GameObject* o : rp::GameObject::FindGameObjectsWithTag(t.tag)) scorable_.push_back({o, t.tag});
}

void GetPoints::FixedUpdate() {
    const auto* bike = gameObject()->GetComponent<rp::Rigidbody>();
    if (!bike) return;
    rp::Vec3 v = bike->velocity();
    v.y = 0.0f;
    const float speed = glm::length(v);
    if (speed < kReachFrom) return;
    const rp::Vec3 dir = v / speed, side(-dir.z, 0.0f, dir.x);
    const rp::Vec3 at = gameObject()->position();
    for (const Scorable& one : scorable_) {
        rp::GameObject* thing = one.obj.get();
        if (!thing || !thing->activeInHierarchy() || !thing->CompareTag(one.tag)) continue;
        const rp::Vec3 d = thing->position() - at;
        const float aside = glm::dot(d, side);
        if (std::abs(d.y) > kReachHeight || std::abs(glm::dot(d, dir)) > kReachAlong || std::abs(aside) > kReachAside)
            continue;
        // One in the bike's path is about to be struck, and the bike knocks that away itself.
        if (!reachFor(*thing, one.tag) || std::abs(aside) < kStruckWithin) continue;
        auto* body = thing->GetComponent<rp::Rigidbody>();
        if (!body || body->isKinematic || !thing->activeInHierarchy()) continue;
        const float away = aside >= 0.0f ? 1.0f : -1.0f;
        body->setVelocity(dir * (kKnockAhead * speed) + side * (away * kKnockAside * speed) +
                          rp::Vec3(0.0f, std::min(kKnockUp * speed, 3.0f), 0.0f));
    }
    // A hit untags an object: it scores no more.
    std::erase_if(scorable_, [](const Scorable& one) { return !one.obj || !one.obj->CompareTag(one.tag); });
}

bool GetPoints::reachFor(rp::GameObject& thing, const std::string& tag) {
    OnTriggerEnter(thing);
    if (thing.CompareTag(tag)) scoreContact(thing);
    return !thing.CompareTag(tag);
}

void GetPoints::OnTriggerEnter(rp::GameObject& other) {
    // At most one of these tests succeeds for an object, since a hit changes its tag before the
    // next test looks at it.
    Test(other, "football", foot, [&] { freeBody(other); });
    Test(other, "bottle", foot, [&] { freeBody(other); });
    Test(other, "plus", foot, [&] {
        rp::Vec3 at = other.position();
        if (prefab) {
            prefab.setPosition(at);
            rp::Instantiate(prefab, at, rp::Quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
        other.SetActive(false);
    });
}

void GetPoints::OnCollisionEnter(const rp::Collision& c) {
    if (c.gameObject) scoreContact(*c.gameObject);
}

void GetPoints::scoreContact(rp::GameObject& other) {
    Test(other, "football", foot);
    Test(other, "bottlePref", tri);
    Test(other, "bottle", tri);
    Test(other, "plan", tri);
    Test(other, "coca", tri, [] { rp::log::line("Coke"); });
    Test(other, "box", tri);
    Test(other, "block", foot);
    Test(other, "egg", tri);
}

int GetPoints::pointsFor(std::string_view tag) { return catalogue::pointsFor(tag); }

void GetPoints::Test(rp::GameObject& other, const char* tag, const rp::Ref<rp::GameObject>& effect,
                     const std::function<void()>& contactSteps) {
    if (other.CompareTag(tag)) HitReward(other, effect, pointsFor(tag), contactSteps);
}

void GetPoints::HitReward(rp::GameObject& hit, const rp::Ref<rp::GameObject>& effect, int points,
                          const std::function<void()>& contactSteps) {
    setActive(effect, true);
    int r = rp::Random::Range(0, 5);
    i = r;
    temp = r;
    score::burstAt(r, hit.position());
    if (contactSteps) contactSteps();
    hit.setTag("Untagged");
    score += points;
    StartCoroutine(off());
    playClickSound();
    StartCoroutine(waitforhit());
}

// Hides both effects, as it isn't told which of them the hit showed.
rp::Sequence GetPoints::off() {
    co_await rp::WaitForSeconds{1.0f};
    setActive(foot, false);
    setActive(tri, false);
}

rp::Sequence GetPoints::waitforhit() {
    co_await rp::WaitForSeconds{0.25f};
    // temp as it is now: a later hit has moved it to its own burst effect.
    score::burstOver(temp);
}

void GetPoints::playClickSound() { score::scoreSound(); }
