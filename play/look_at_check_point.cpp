#include "play/look_at_check_point.h"

#include "core/attempt_outcome.h"
#include "core/keys.h"
#include "core/scene_refs.h"
#include "bike/splash_zone.h"
#include "play/free_mode_game_manager.h"
#include "play/get_points.h"
#include "engine/log.h"
#include "engine/prefs.h"

void LookAtCheckPoint::Reflect(rp::ClassBuilder<LookAtCheckPoint>& c) {
    c.field("lerpSpeed", &LookAtCheckPoint::lerpSpeed).state("isGameCompleted", &LookAtCheckPoint::isGameCompleted);
}
RP_COMPONENT(LookAtCheckPoint)

namespace {
// The chosen bike's child by position: 0 the guide arrow, 1 the finish view.
rp::GameObject* bikeChild(size_t index) {
    FreeModeGameManager* manager = FreeModeGameManager::instance.get();
    if (!manager || !manager->Loader) return nullptr;
    return manager->Loader->child(index);
}
using scene_refs::setActive;
}  // namespace

void LookAtCheckPoint::Update() {
    if (isGameCompleted) {
        // At the default 100 degrees per second the view turns about 200 degrees in the 2 seconds
        // before completion.
        if (rp::GameObject* view = bikeChild(1)) view->rotateLocal(rp::kUp, lerpSpeed * rp::Time::deltaTime());
        return;
    }
    FreeModeGameManager* manager = FreeModeGameManager::instance.get();
    rp::GameObject* arrow = bikeChild(0);
    // A non-null arrow proves the manager exists, since bikeChild returns null without one.
    if (arrow && manager->FinalPoint) arrow->lookAt(manager->FinalPoint->position(), rp::kUp);
}

void LookAtCheckPoint::OnTriggerEnter(rp::GameObject& other) {
    FreeModeGameManager* manager = FreeModeGameManager::instance.get();
    if (other.CompareTag("EndPoint") && manager) {
        GetPoints* holder = GetPoints::instance.get();
        int score = holder ? holder->score : 0;
        if (score < manager->scoress) {
            rp::log::line("nai score hoi");
            Crash(reason::TooFewPoints);
        } else {
            isGameCompleted = true;
            if (manager->controls) manager->controls->SetActive(false);
            setActive(bikeChild(0), false);
            if (manager->maincamera) manager->maincamera->SetActive(false);
            setActive(bikeChild(1), true);
            StartCoroutine(waitforlevelComplete());
        }
    }
    if (other.CompareTag("GameOver")) {
        rp::log::line("okie");
        // Water splashes (its zone says so); any other crash zone lies over dry ground.
        Crash(other.GetComponent<rp::SplashZone>() ? reason::Water : reason::Fall);
    }
}

void LookAtCheckPoint::Crash(const char* why) {
    // The first zone met tells the story: a bike dropping through a river's zone into the
    // floor's beneath it in the same frame fell into the water.
    if (crashed_) return;
    crashed_ = true;
    FreeModeGameManager* manager = FreeModeGameManager::instance.get();
    outcome::save(outcome::Crash, 0, 0, manager ? manager->why(why) : outcome::Why{why});
    rp::SceneManager::LoadScene(scenes::GameOver);
}

rp::Sequence LookAtCheckPoint::waitforlevelComplete() {
    co_await rp::WaitForSeconds{2.0f};
    // The manager is looked up again because it may have gone during the wait.
    if (FreeModeGameManager* manager = FreeModeGameManager::instance.get()) manager->LevelComplete();
}
