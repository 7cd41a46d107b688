// Every scoring object of every level, with real physics: it stays where the level puts it
// until something hits it, and a bike riding into it scores its points once. The bikes are
// sent at the objects with the automation's `launch`, several at a time on objects far apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/keys.h"
#include "core/scene_load.h"
#include "play/course_road.h"
#include "play/free_mode_game_manager.h"
#include "play/get_points.h"
#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/prefs.h"

namespace {

// What each tag scores, as the catalogue lists it.
std::map<std::string, int> points() {
    std::map<std::string, int> out;
    for (const catalogue::ScoringTag& t : catalogue::get()->scoring) out[t.tag] = t.points;
    return out;
}

struct Target {
    rp::Ref<rp::GameObject> obj;
    std::string name, tag;
    int points = 0;
    rp::Vec3 placed{0.0f};
    float s = 0.0f;  // along the course
};

bool scored(const Target& t) { return !t.obj || !t.obj->activeInHierarchy() || !t.obj->CompareTag(t.tag); }

class LevelScoring : public ::testing::TestWithParam<int> {
public:
    void SetUp() override {
        rp::PlayerPrefs::setStore(nullptr);
        rp::PlayerPrefs::DeleteAll();
        rp::EngineConfig cfg;
        cfg.sceneDir = RAMPRIDER_SOURCE_DIR "/scenes";
        engine = std::make_unique<rp::Engine>(cfg);
        physics = std::make_unique<rp::PhysicsModule>();
        engine->addModule(physics.get());
        runner = std::make_unique<rp::automation::Runner>(*engine, rp::automation::Runner::FrameFn{}, &out, &err);
    }
    void TearDown() override {
        rp::Input::setScriptDrive(std::nullopt);
        runner.reset();
        engine->shutdown();
        engine->removeModule(physics.get());
        physics.reset();
        engine.reset();
    }
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) engine->runFrame();
    }
    std::ostringstream out, err;
    std::unique_ptr<rp::Engine> engine;
    std::unique_ptr<rp::PhysicsModule> physics;
    std::unique_ptr<rp::automation::Runner> runner;
};

TEST_P(LevelScoring, EveryObjectStaysPutUntilHitAndScoresOnce) {
    const int n = GetParam();
    const std::string scene = sceneload::levelSceneName(n);
    rp::PlayerPrefs::SetInt(keys::Level, n);
    rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
    ASSERT_TRUE(engine->openScene(scene));
    engine->runFrame();
    auto* m = FreeModeGameManager::instance.get();
    ASSERT_NE(m, nullptr);
    m->objectiveok();
    m->SkipIntro();
    CourseRoad* road = CourseRoad::find();
    ASSERT_NE(road, nullptr) << "the level has a road";

    const std::map<std::string, int> kPoints = points();
    std::vector<Target> targets;
    engine->forEachObject([&](rp::GameObject& o) {
        auto it = kPoints.find(o.tag());
        if (it == kPoints.end()) return;
        targets.push_back({&o, o.name(), o.tag(), it->second, o.position(), road->distanceAlong(o.position())});
    });
    ASSERT_GE(targets.size(), 10u);

    // Left alone for two seconds (the bike standing at the start), nothing moves.
    run(2.0f);
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(t.obj);
        EXPECT_FALSE(scored(t));
        EXPECT_LT(glm::length(t.obj->position() - t.placed), 0.1f) << "moved before anything reached it";
    }

    // Rides in rounds: each bike at one object, the objects of a round far apart on the course,
    // and every other object put away meanwhile: one knocked flying must not move another
    // before its turn, nor a bike score two at once.
    std::sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) { return a.s < b.s; });
    std::vector<bool> done(targets.size(), false);
    const size_t bikes = m->CarsList.size();
    ASSERT_EQ(bikes, static_cast<size_t>(catalogue::bikeCount()));
    auto hold = [&](bool away, const std::vector<size_t>& except) {
        for (size_t i = 0; i < targets.size(); ++i)
            if (std::find(except.begin(), except.end(), i) == except.end() && targets[i].obj && !done[i])
                targets[i].obj->SetActive(!away);
    };
    for (size_t left = targets.size(); left > 0;) {
        std::vector<size_t> round;
        for (size_t i = 0; i < targets.size() && round.size() < bikes; ++i) {
            if (done[i]) continue;
            bool apart = true;
            for (size_t j : round) apart = apart && std::abs(targets[j].s - targets[i].s) > 30.0f;
            if (apart) round.push_back(i);
        }
        hold(true, round);
        // Every bike hears the same drive: between rounds they are all put away, and each
        // comes back at its mark.
        for (size_t k = 0; k < bikes; ++k) m->CarsList[k]->SetActive(false);
        rp::Input::setScriptDrive(rp::Input::DriveInput{0.3f, 0.0f});
        std::vector<int> before(round.size());
        for (size_t k = 0; k < round.size(); ++k) {
            const Target& t = targets[round[k]];
            // A mark 4 m back along the course from the object, on the road, facing it.
            rp::Vec3 back = t.placed - road->forwardAt(t.s) * 4.0f;
            auto ground = rp::Physics::Raycast(back + rp::Vec3(0, 3, 0), rp::Vec3(0, -1, 0), 6.0f);
            ASSERT_TRUE(ground) << t.name << ": no road 4 m before it";
            std::string mark = "Mark" + std::to_string(k);
            rp::GameObject* marker = engine->findObject(mark);
            if (!marker) marker = engine->createObject(mark);
            marker->setPosition(ground->point);
            rp::Vec3 to = t.placed - ground->point;
            marker->setRotation(glm::angleAxis(std::atan2(to.x, to.z), rp::kUp));
            rp::GameObject* bike = m->CarsList[k].get();
            bike->setPosition(ground->point);
            bike->setRotation(marker->rotation());
            bike->SetActive(true);
            before[k] = bike->GetComponent<GetPoints>()->score;
            auto r = runner->execute({"launch", "Bikes/" + bike->name(), mark, "5"});
            ASSERT_EQ(r.kind, rp::automation::Result::Ok) << r.message;
        }
        // Into it (4 m at 5 m/s), then the brakes, so that the bike stops short of the next.
        for (int f = 0; f < 90 && engine->activeSceneName() == scene; ++f) {
            if (f == 60) rp::Input::setScriptDrive(rp::Input::DriveInput{-1.0f, 0.0f});
            engine->runFrame();
        }
        if (engine->activeSceneName() != scene)
            for (size_t k = 0; k < round.size(); ++k)
                ADD_FAILURE() << "riding at " << targets[round[k]].name << " at " << targets[round[k]].s << " m";
        ASSERT_EQ(engine->activeSceneName(), scene) << "a ride at an object ended the level";
        for (size_t k = 0; k < round.size(); ++k) {
            const Target& t = targets[round[k]];
            SCOPED_TRACE(t.name + " (" + t.tag + ")");
            EXPECT_TRUE(scored(t)) << "ridden into and not scored";
            EXPECT_EQ(m->CarsList[k]->GetComponent<GetPoints>()->score - before[k], t.points) << "scored once";
            --left;
        }
        // Ridden objects leave the course, wherever they lie: none is in another's way.
        for (size_t i : round) {
            done[i] = true;
            if (targets[i].obj) targets[i].obj->SetActive(false);
        }
        hold(false, round);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelScoring, ::testing::Range(1, catalogue::levelCount() + 1),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

}  // namespace
