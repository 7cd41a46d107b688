// Kills a writing process at random moments and checks that every write it saw return is
// in the file, and that no batch is ever half there.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "engine/log.h"
#include "engine/prefs.h"

namespace fs = std::filesystem;
using rp::PrefStore;

namespace {

constexpr int kRounds = 25;
constexpr int kIdsPerRound = 1000000;  // far more than a round can write; keeps ids unique
constexpr int kBank = 1 << 30;
constexpr int kBatchKeys = 3;

std::string singleKey(int id) { return "single/" + std::to_string(id); }
std::string batchKey(int id, int k) {
    return "batch/" + std::to_string(id) + "/" + std::to_string(k);
}

void report(int fd, char kind, int id) {
    // Under PIPE_BUF, so the line arrives whole or not at all.
    std::string line = kind + std::string(" ") + std::to_string(id) + "\n";
    if (write(fd, line.data(), line.size()) != ssize_t(line.size())) _exit(3);
}

// The child: writes until killed, one report per write that has returned. Every fourth write
// is a purchase-like batch that moves the bank and the spent total together.
[[noreturn]] void writeUntilKilled(const std::string& path, int fd, int firstId) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test run that stopped early
    auto store = PrefStore::open(path);
    if (!store) _exit(2);
    for (int id = firstId; id < firstId + kIdsPerRound; ++id) {
        switch (id % 4) {
        case 0: store->SetInt(singleKey(id), id); break;
        case 1: store->SetFloat(singleKey(id), float(id % 100000) + 0.5f); break;
        case 2: store->SetString(singleKey(id), std::to_string(id)); break;
        case 3: {
            PrefStore::Batch buy;
            buy.SetInt("bank", kBank - id);
            for (int k = 0; k < kBatchKeys; ++k) buy.SetString(batchKey(id, k), std::to_string(id));
            buy.SetInt("spent", id);
            if (!store->Commit(buy)) _exit(4);
            report(fd, 'B', id);
            continue;
        }
        }
        report(fd, 'S', id);
        store->SetInt("last", id);
        report(fd, 'L', id);
    }
    _exit(0);
}

struct Reports {
    std::set<int> singles, batches;
    int last = -1;
    std::string pending;  // a line cut short by the kill

    void add(const char* data, size_t n) {
        pending.append(data, n);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::istringstream line(pending.substr(0, end));
            pending.erase(0, end + 1);
            char kind = 0;
            int id = -1;
            line >> kind >> id;
            if (kind == 'S') singles.insert(id);
            if (kind == 'B') batches.insert(id);
            if (kind == 'L') last = std::max(last, id);
        }
    }
    size_t count() const { return singles.size() + batches.size(); }
};

// Reads what is available within timeoutMs; returns false at end of file.
// Kills the child when a failed assertion leaves the round early.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

bool readSome(int fd, Reports& reports, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    reports.add(buf, size_t(n));
    return true;
}

void checkStore(const PrefStore& store, const Reports& reports) {
    for (int id : reports.singles) {
        SCOPED_TRACE("single " + std::to_string(id));
        switch (id % 4) {
        case 0: EXPECT_EQ(store.GetInt(singleKey(id), -1), id); break;
        case 1: EXPECT_EQ(store.GetFloat(singleKey(id), -1.0f), float(id % 100000) + 0.5f); break;
        case 2: EXPECT_EQ(store.GetString(singleKey(id)), std::to_string(id)); break;
        }
    }
    for (int id : reports.batches)
        for (int k = 0; k < kBatchKeys; ++k)
            EXPECT_EQ(store.GetString(batchKey(id, k)), std::to_string(id)) << batchKey(id, k);

    // Batches that committed without being reported count too: each is whole or absent.
    std::map<std::string, int> keysPerBatch;
    for (const auto& e : store.All()) {
        if (e.key.rfind("batch/", 0) != 0) continue;
        std::string id = e.key.substr(6, e.key.rfind('/') - 6);
        EXPECT_EQ(e.s, id) << e.key;
        ++keysPerBatch[id];
    }
    for (const auto& [id, keys] : keysPerBatch) EXPECT_EQ(keys, kBatchKeys) << "batch " << id;

    if (!reports.batches.empty()) {
        int spent = store.GetInt("spent", -1);
        EXPECT_GE(spent, *reports.batches.rbegin());
        EXPECT_EQ(store.GetInt("bank", -1), kBank - spent);
        EXPECT_EQ(keysPerBatch.count(std::to_string(spent)), 1u) << "spent " << spent;
    }
    EXPECT_GE(store.GetInt("last", -1), reports.last);
}

TEST(PrefStoreKill, ReturnedWritesSurviveSigkill) {
    std::string tmpl = (fs::temp_directory_path() / "prefs_kill_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const std::string path = (dir / "prefs.db").string();

    std::mt19937 rng(0x5eed);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    Reports reports;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writeUntilKilled(path, fds[1], round * kIdsPerRound);
        }
        close(fds[1]);
        ChildGuard guard{child};

        // Start the clock at the first returned write, so every kill lands mid-writing.
        const size_t before = reports.count();
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reports.count() == before && std::chrono::steady_clock::now() < giveUp)
            ASSERT_TRUE(readSome(fds[0], reports, 100)) << "the writer ended early";
        ASSERT_GT(reports.count(), before) << "the writer never reported";
        // Sleep rather than read meanwhile: a reader woken by each report would kill right
        // after one, always between writes and never inside a batch. The pipe holds far more
        // reports than the child can write in the longest wait.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        guard.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        while (readSome(fds[0], reports, 1000)) {
        }
        close(fds[0]);

        rp::log::Capture capture;
        auto store = PrefStore::open(path);
        ASSERT_TRUE(store);
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
        checkStore(*store, reports);
        // Closed before the next fork: a child must not inherit an open connection.
    }
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".corrupt-"), std::string::npos) << e.path();
    RecordProperty("returned_writes", int(reports.count()));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
