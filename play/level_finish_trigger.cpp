#include "play/level_finish_trigger.h"

void LevelFinishTrigger::Reflect(rp::ClassBuilder<LevelFinishTrigger>& c) {
    c.field("vehicleTag", &LevelFinishTrigger::vehicleTag).field("onLevelComplete", &LevelFinishTrigger::onLevelComplete);
}
RP_COMPONENT(LevelFinishTrigger)

void LevelFinishTrigger::OnTriggerEnter(rp::GameObject& other) {
    // A bike's colliders may sit on its children: look for the tag up the hierarchy.
    bool isVehicle = vehicleTag.empty();
    for (const rp::GameObject* o = &other; o && !isVehicle; o = o->parent()) isVehicle = o->CompareTag(vehicleTag);
    if (!isVehicle || fired) return;
    // Once: the completion loads "Game Over", and a second wheel entering must not ask again.
    fired = true;
    onLevelComplete.Invoke();
}
