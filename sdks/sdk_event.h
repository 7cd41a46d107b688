#pragma once
// Events of the simulated ad SDKs: a list of handlers that callers add and remove by the id
// `add` returned. The SDK side raises them, always from the sim's delivery on the main thread.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace rp::adsim {

// Handlers added and removed by the id `add` returned.
template <class R, class... A>
class HandlerList {
public:
    using Handler = std::function<R(A...)>;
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

protected:
    struct Entry {
        int id;
        Handler fn;
    };
    bool isAttached(int id) const {
        return std::any_of(handlers_.begin(), handlers_.end(), [id](const Entry& e) { return e.id == id; });
    }
    std::vector<Entry> handlers_;

private:
    int nextId_ = 1;
};

template <class... A>
class SdkEvent : public HandlerList<void, A...> {
public:
    // Copy the list: a handler may add or remove handlers, or drop the object owning this event.
    void raise(A... args) const {
        auto copy = this->handlers_;
        for (auto& e : copy)
            if (this->isAttached(e.id)) e.fn(args...);
    }
};

// A question the SDK asks its listeners; every listener must agree, and with none it decides yes.
template <class... A>
class SdkQuery : public HandlerList<bool, A...> {
public:
    bool ask(A... args) const {
        auto copy = this->handlers_;
        bool yes = true;
        for (auto& e : copy) yes = e.fn(args...) && yes;
        return yes;
    }
};

}  // namespace rp::adsim
