#pragma once
// Small steps the three menu screens share.
#include <string>

#include "platform/engine.h"

namespace menus {

// Shows or hides a scene reference; an unset reference is a scene mistake, not a crash.
inline void setActive(const rp::Ref<rp::GameObject>& obj, bool on) {
    if (obj) obj->SetActive(on);
}

// Plays `clip` once through the sound source on `owner`'s object, if it has one.
void playOneShot(rp::GameObject& owner, const rp::AudioClipRef& clip);

// The settings holding the two web addresses, and their defaults.
inline constexpr const char* kStoreUrlKey = "store_url";
inline constexpr const char* kStoreUrlDefault = "https://example.com/ramprider";
inline constexpr const char* kDeveloperUrlKey = "developer_url";
inline constexpr const char* kDeveloperUrlDefault = "https://example.com/ramprider/games";
std::string storeUrl();
std::string developerUrl();

}  // namespace menus

namespace menus {
// Counters and the bank come from the store, where anything may have been written by hand:
// adding to one at the top of the int range stays there instead of wrapping.
int addSaturated(int a, int b);
}  // namespace menus
