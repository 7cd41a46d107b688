/*
 * Builds the store keys for a level, judges a finish against the catalogue's medal bars and works
 * out what it improved. addFinish compares with what the store holds now but writes only to the
 * caller's batch, so the store keeps its old bests until that batch is committed. stored() reads
 * the same keys back.
 */
#include "core/bests.h"

#include <algorithm>

#include "core/catalogue.h"
#include "core/keys.h"

namespace bests {
namespace {
std::string keyOf(const char* prefix, int level) { return prefix + std::to_string(level); }
// A bar whose set is false is never met, so a level without medal rows gives Bronze whatever the
// ride.
bool meets(const catalogue::MedalBar& bar, int secondsLeft, int points) {
    return bar.set && secondsLeft >= bar.seconds && points >= bar.points;
}
}  // namespace

const char* medalName(int medal) {
    switch (medal) {
    case Bronze: return "Bronze";
    case Silver: return "Silver";
    case Gold: return "Gold";
    default: return "";
    }
}

std::string bestTimeKey(int level) { return keyOf(keys::BestTimePrefix, level); }
std::string bestTimeBikeKey(int level) { return keyOf(keys::BestTimeBikePrefix, level); }
std::string bestScoreKey(int level) { return keyOf(keys::BestScorePrefix, level); }
std::string bestScoreBikeKey(int level) { return keyOf(keys::BestScoreBikePrefix, level); }
std::string medalKey(int level) { return keyOf(keys::MedalPrefix, level); }
std::string ghostKey(int level) { return keyOf(keys::GhostPrefix, level); }

int medalFor(int level, int secondsLeft, int points) {
    // c keeps the catalogue alive while row points into it.
    auto c = catalogue::get();
    const catalogue::Level* row = catalogue::level(*c, level);
    if (!row) return Bronze;
    // Gold is tried first: a ride that earns it will usually clear silver too, and the first match
    // is returned.
    if (meets(row->gold, secondsLeft, points)) return Gold;
    if (meets(row->silver, secondsLeft, points)) return Silver;
    return Bronze;
}

Outcome addFinish(rp::PrefStore::Batch& batch, const Finish& f) {
    using rp::PlayerPrefs::GetInt;
    using rp::PlayerPrefs::HasKey;
    Outcome o;
    o.medal = medalFor(f.level, f.secondsLeft, f.points);
    // A hand-edited medal beyond gold or below none counts as what it can be.
    o.previousMedal = std::clamp(GetInt(medalKey(f.level)), static_cast<int>(None), static_cast<int>(Gold));
    const std::string timeKey = bestTimeKey(f.level);
    const std::string scoreKey = bestScoreKey(f.level);
    // HasKey tells a first finish from a stored 0, so finishing with 0 seconds left still sets a
    // best the first time.
    o.newBestTime = !HasKey(timeKey) || f.secondsLeft > GetInt(timeKey);
    o.newBestScore = !HasKey(scoreKey) || f.points > GetInt(scoreKey);
    o.bestTime = o.newBestTime ? f.secondsLeft : GetInt(timeKey);
    o.bestScore = o.newBestScore ? f.points : GetInt(scoreKey);
    if (o.newBestTime) {
        batch.SetInt(timeKey, f.secondsLeft);
        batch.SetInt(bestTimeBikeKey(f.level), f.bike);
    }
    if (o.newBestScore) {
        batch.SetInt(scoreKey, f.points);
        batch.SetInt(bestScoreBikeKey(f.level), f.bike);
    }
    // Written only on a rise, so a later bronze ride leaves a stored gold alone.
    if (o.medal > o.previousMedal) batch.SetInt(medalKey(f.level), o.medal);
    return o;
}

Stored stored(int level) {
    using rp::PlayerPrefs::GetInt;
    Stored s;
    s.finished = rp::PlayerPrefs::HasKey(bestTimeKey(level));
    s.bestTime = GetInt(bestTimeKey(level));
    s.bestScore = GetInt(bestScoreKey(level));
    s.medal = std::clamp(GetInt(medalKey(level)), static_cast<int>(None), static_cast<int>(Gold));
    // A best time proves a finish, which is worth Bronze even when no medal was stored.
    if (s.finished && s.medal == None) s.medal = Bronze;
    return s;
}

}  // namespace bests
