#include "menus/menu_util.h"

#include "platform/audio.h"

namespace menus {

void playOneShot(rp::GameObject& owner, const rp::AudioClipRef& clip) {
    if (auto* src = owner.GetComponent<rp::AudioSource>()) src->PlayOneShot(clip);
}

}  // namespace menus

#include <limits>

namespace menus {
int addSaturated(int a, int b) {
    long long s = static_cast<long long>(a) + b;
    if (s > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (s < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(s);
}
}  // namespace menus
