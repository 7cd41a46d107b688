// The automation's `ads` command: the tester's hand on the simulated ad networks.
#include <cstdlib>

#include "sdks/ad_sim.h"
#include "engine/automation.h"

namespace rp::adsim {
namespace {
using automation::Result;

const char* kUsage = "ads fill ok|fail, ads latency S, ads close, ads earn or ads second-start";

Result adsCommand(automation::Context&, const std::vector<std::string>& args) {
    AdSim* sim = AdSim::current();
    if (!sim) return Result::error("ads: the ad simulation is running, found none");
    if (args.empty()) return Result::error(std::string(kUsage) + ", found nothing");
    const std::string& what = args[0];
    if (what == "fill") {
        if (args.size() != 2 || (args[1] != "ok" && args[1] != "fail"))
            return Result::error("ads fill ok|fail, found " + (args.size() > 1 ? args[1] : std::string("nothing")));
        sim->setFill(args[1] == "ok");
        return Result::ok();
    }
    if (what == "latency") {
        if (args.size() != 2) return Result::error("ads latency S, found no seconds");
        char* end = nullptr;
        double v = std::strtod(args[1].c_str(), &end);
        if (end == args[1].c_str() || *end != '\0' || !(v >= 0.0) || v > 3600.0)
            return Result::error("ads latency: seconds from 0 to 3600, found " + args[1]);
        sim->setLatency(v);
        return Result::ok();
    }
    if (what == "close") {
        // What is on top goes: the ad page a tap opened, else the full-screen ad.
        if (!sim->closeAdPage() && !sim->closeFullScreen())
            return Result::error("ads close: a full-screen ad showing, found none");
        return Result::ok();
    }
    if (what == "earn") {
        const auto k = sim->fullScreen();
        if (!isRewarded(k))
            return Result::error("ads earn: a rewarded video showing, found none");
        // Paying twice for one video would be a real fault: say so instead.
        if (!sim->earnReward()) return Result::error("ads earn: a video still to pay, found one that already paid");
        return Result::ok();
    }
    if (what == "second-start") {
        sim->startSecondNetwork();
        return Result::ok();
    }
    return Result::error(std::string(kUsage) + ", found ads " + what);
}

[[maybe_unused]] const bool registered = [] {
    automation::registerCommand("ads", adsCommand);
    return true;
}();
}  // namespace
}  // namespace rp::adsim
