// A settings file: read, then every value the game takes from it is read and checked the way
// the game does at start-up.
#include <fstream>

#include "ads/medaition_setting.h"
#include "fuzz/fuzz_game.h"
#include "engine/log.h"
#include "engine/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = rp::log::toFile("/dev/null");
    (void)quiet;
    const std::string path = fuzz::scratch() + "/settings.ini";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    rp::Settings::reset();
    rp::Settings::load(path);
    for (const char* key : {"store_url", "developer_url", "ads.fill", "ads.latency"}) (void)rp::Settings::get(key, "");
    (void)MedaitionSetting::problems();
    return 0;
}
