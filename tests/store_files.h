#pragma once
// Files for the store's tests: stores made, damaged and edited the way another program would,
// what a folder holds (to prove nothing changed), and a child process that holds something
// open until it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "engine/prefs.h"

namespace store_files {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Runs SQL on the file through a separate connection, as another program would.
inline void rawSql(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// A store of ours with a bank of 750, closed cleanly.
inline void makeStore(const std::string& file) {
    auto store = rp::PrefStore::open(file);
    ASSERT_TRUE(store);
    store->SetInt("TotalEarning", 750);
}

// Our store with everything after SQLite's header garbled: SQLite itself says it is damaged.
inline void makeDamagedStore(const std::string& file) {
    makeStore(file);
    rawSql(file, "CREATE TABLE filler(a); INSERT INTO filler VALUES(randomblob(20000));");
    std::string bytes = readFile(file);
    for (size_t n = 100; n < bytes.size(); ++n) bytes[n] = char(n * 7);
    writeFile(file, bytes);
}

// Every name in the folder with its kind and its bytes, to compare before and after.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink()) found[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) found[name] = "file " + readFile(e.path());
        else if (e.is_directory()) found[name] = "directory";
        else found[name] = "other";
    }
    return found;
}

// A fresh folder under the temporary directory, removed with everything in it (read-only
// folders included) when the test ends.
class TempDir {
public:
    explicit TempDir(const char* name) {
        std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(path_, ec))
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Forks a child that runs `work`, reports the byte it returns, runs `then`, and waits to be
// killed (it dies with the test if the test dies). Returns the child's pid once the byte has
// arrived, so the parent knows where the child is.
inline pid_t childThatWaits(const std::function<char()>& work, char& reported,
                            const std::function<void()>& then = {}) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        char c = work();
        if (write(ready[1], &c, 1) != 1) _exit(3);
        if (then) then();
        pause();
        _exit(0);
    }
    close(ready[1]);
    if (child < 0 || read(ready[0], &reported, 1) != 1) reported = 0;
    close(ready[0]);
    return child;
}

}  // namespace store_files
