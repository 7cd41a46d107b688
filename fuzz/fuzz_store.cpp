// Arbitrary bytes as the store file: looked at, then opened to play, read whole and written.
// Whatever the bytes, no crash, and nothing but a damaged store of ours is ever moved.
#include <fstream>

#include "fuzz/fuzz_game.h"
#include "engine/log.h"
#include "engine/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = rp::log::toFile("/dev/null");
    (void)quiet;
    const std::string path = fuzz::scratch() + "/prefs.sqlite3";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    for (auto access : {rp::PrefStore::Access::Look, rp::PrefStore::Access::Play}) {
        auto opened = rp::PrefStore::openFor(path, access);
        if (!opened.store) continue;
        for (const auto& e : opened.store->All()) {
            (void)opened.store->GetInt(e.key);
            (void)opened.store->GetString(e.key);
        }
        opened.store->SetInt("TotalEarning", opened.store->GetInt("TotalEarning") + 1);
        rp::PrefStore::Batch batch;
        batch.SetString("GameOver", "LevelComplete");
        batch.SetFloat("RemaningTime", 1.5f);
        opened.store->Commit(batch);
    }
    return 0;
}
