#include "play/get_points.h"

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

void GetPoints::OnTriggerEnter(rp::GameObject& other) {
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
    if (!c.gameObject) return;
    rp::GameObject& other = *c.gameObject;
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
