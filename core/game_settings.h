#pragma once
// Settings an installation supplies that more than one screen reads: the web addresses the
// rate and more-games buttons open (the main menu's and the results screen's). Their values
// come from the settings file (README.md, "Settings").
#include <string>

namespace game_settings {

inline constexpr const char* kStoreUrlKey = "store_url";
inline constexpr const char* kStoreUrlDefault = "https://example.com/ramprider";
inline constexpr const char* kDeveloperUrlKey = "developer_url";
inline constexpr const char* kDeveloperUrlDefault = "https://example.com/ramprider/games";

std::string storeUrl();
std::string developerUrl();

}  // namespace game_settings
