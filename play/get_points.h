#pragma once
#include <functional>
#include <vector>
#include <string>
#include <string_view>

#include "engine/engine.h"

// The score holder on the player's bike: hits on tagged objects add points, flash an effect
// object, place a burst effect at the hit, play the score sound and untag the object so it
// scores once. "plus" pickups leave a copy of `prefab` behind and vanish.
class GetPoints : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<GetPoints>& c);
    // The latest created holder; empty once its scene is gone.
    static rp::Ref<GetPoints> instance;

    // What a scoring tag is worth: the catalogue's points (core/catalogue.h), which the
    // built-in rider reads too to know what is worth collecting; 0 for a tag that does not score.
    static int pointsFor(std::string_view tag);

    int score = 0;
    rp::Ref<rp::GameObject> foot;
    rp::Ref<rp::GameObject> tri;
    rp::TemplateRef prefab;
    int i = 0;     // burst effect chosen by the latest hit
    int temp = 0;  // read back when a burst effect is hidden

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(rp::GameObject& other) override;
    void OnCollisionEnter(const rp::Collision& c) override;

    void playClickSound();
    rp::Sequence off();
    rp::Sequence waitforhit();

private:
    // Scoring objects of the scene, gathered once; a hit one loses its tag and drops out.
    struct Scorable {
        rp::Ref<rp::GameObject> obj;
        std::string tag;  // the scoring tag it was gathered by
    };
    std::vector<Scorable> scorable_;
    // Counts a scoring object the bike passes within reach of as hit; true when it scored.
    bool reachFor(rp::GameObject& thing, const std::string& tag);
    // What a contact with `other` scores, by its tag.
    void scoreContact(rp::GameObject& other);
    void HitReward(rp::GameObject& hit, const rp::Ref<rp::GameObject>& effect, int points,
                   const std::function<void()>& contactSteps = {});
    // Gives the tag's reward when `other` carries `tag`; a reward untags it, so later tests miss.
    void Test(rp::GameObject& other, const char* tag, const rp::Ref<rp::GameObject>& effect,
              const std::function<void()>& contactSteps = {});
};
