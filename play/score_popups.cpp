/*
 * Turns each rise in the score into a floating label: LateUpdate compares the score with the last
 * one seen, starts a popup at the hit's burst, then ages, projects and fades them. popups_ and
 * labels are matched by index. The world position is kept and projected anew every frame, so a
 * label stays with its place while the camera moves.
 */
#include "play/score_popups.h"

#include "play/free_mode_game_manager.h"
#include "play/get_points.h"
#include "engine/camera.h"
#include "engine/device.h"

void ScorePopups::Reflect(rp::ClassBuilder<ScorePopups>& c) {
    c.field("labels", &ScorePopups::labels).field("seconds", &ScorePopups::seconds).field("rise", &ScorePopups::rise);
}
RP_COMPONENT(ScorePopups)

void ScorePopups::LateUpdate() {
    popups_.resize(labels.size());
    GetPoints* holder = GetPoints::instance.get();
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    if (!holder || !m) return;
    // The first reading only sets the baseline, so points already held raise no label.
    if (lastScore_ < 0) lastScore_ = holder->score;
    if (holder->score > lastScore_ && !labels.empty()) {
        // The burst of the latest hit stands where the object was hit.
        size_t burst = static_cast<size_t>(holder->i);
        // A negative index turns huge in the cast and fails this bounds check too.
        if (burst < m->Particles.size() && m->Particles[burst]) {
            Popup& p = popups_[next_];
            p = {m->Particles[burst]->position() + rp::Vec3(0.0f, 0.8f, 0.0f), 0.0f, true};
            if (rp::Text* t = labels[next_].get()) t->text = "+" + std::to_string(holder->score - lastScore_);
            // Slots are reused in turn: with three labels, a fourth hit takes over the first.
            next_ = (next_ + 1) % labels.size();
        }
    }
    lastScore_ = holder->score;
    rp::Camera* cam = rp::Camera::main();
    const float dt = rp::Time::deltaTime();
    const float scale = rp::ui::canvasScale();
    for (size_t k = 0; k < labels.size(); ++k) {
        rp::Text* t = labels[k].get();
        Popup& p = popups_[k];
        if (!t) continue;
        if (p.live) p.age += dt;
        if (p.live && p.age >= seconds) p.live = false;
        // The -1 fallback fails the z test below, which hides the label.
        rp::Vec3 s = cam && p.live ? cam->worldToScreenPoint(p.at, rp::Screen::width(), rp::Screen::height()) : rp::Vec3(-1.0f);
        bool show = p.live && s.z > 0.0f;
        t->go().SetActive(show);
        if (!show) continue;
        // At 0.55 of 1.1 seconds the label has risen 45 of 90 units and its alpha is 0.5.
        float x = s.x / scale, y = s.y / scale - rise * p.age / seconds;
        if (auto* rt = t->go().GetComponent<rp::RectTransform>()) {
            rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
            rt->offsetMin = {x - 80.0f, y - 30.0f};
            rt->offsetMax = {x + 80.0f, y + 30.0f};
        }
        t->color.a = 1.0f - p.age / seconds;
    }
}
