/*
 * Looks up each web address by key at every call, passing the built-in default along.
 */
#include "core/game_settings.h"

#include "engine/settings.h"

namespace game_settings {

std::string storeUrl() { return rp::Settings::get(kStoreUrlKey, kStoreUrlDefault); }
std::string developerUrl() { return rp::Settings::get(kDeveloperUrlKey, kDeveloperUrlDefault); }

}  // namespace game_settings
