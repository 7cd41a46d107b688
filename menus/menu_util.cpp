#include "menus/menu_util.h"

#include "platform/audio.h"
#include "platform/settings.h"

namespace menus {

void playOneShot(rp::GameObject& owner, const rp::AudioClipRef& clip) {
    if (auto* src = owner.GetComponent<rp::AudioSource>()) src->PlayOneShot(clip);
}

std::string storeUrl() { return rp::Settings::get(kStoreUrlKey, kStoreUrlDefault); }
std::string developerUrl() { return rp::Settings::get(kDeveloperUrlKey, kDeveloperUrlDefault); }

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
