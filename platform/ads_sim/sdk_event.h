#pragma once
// Events of the simulated ad SDKs: a list of handlers that callers add and remove by the id
// `add` returned. The SDK side raises them, always from the sim's delivery on the main thread.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace rp::adsim {

template <class... A>
class SdkEvent {
public:
    using Handler = std::function<void(A...)>;
    int add(Handler h) {
        int id = nextId_++;
        handlers_.push_back({id, std::move(h)});
        return id;
    }
    void remove(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    size_t size() const { return handlers_.size(); }
    bool empty() const { return handlers_.empty(); }

    // Copy the list: a handler may add or remove handlers, or drop the object owning this event.
    void raise(A... args) const {
        auto copy = handlers_;
        for (auto& e : copy)
            if (isAttached(e.id)) e.fn(args...);
    }

private:
    struct Entry {
        int id;
        Handler fn;
    };
    bool isAttached(int id) const {
        return std::any_of(handlers_.begin(), handlers_.end(), [id](const Entry& e) { return e.id == id; });
    }
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};

// A question the SDK asks its listeners; every listener must agree, and with none it decides yes.
template <class... A>
class SdkQuery {
public:
    using Handler = std::function<bool(A...)>;
    int add(Handler h) {
        int id = nextId_++;
        handlers_.push_back({id, std::move(h)});
        return id;
    }
    void remove(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    size_t size() const { return handlers_.size(); }
    bool ask(A... args) const {
        auto copy = handlers_;
        bool yes = true;
        for (auto& e : copy) yes = e.fn(args...) && yes;
        return yes;
    }

private:
    struct Entry {
        int id;
        Handler fn;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};

}  // namespace rp::adsim
