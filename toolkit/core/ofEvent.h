#pragma once
// Synchronous events: listeners are member functions of objects, called at
// once on the firing thread in registration order.
#include <algorithm>
#include <functional>
#include <vector>

struct ofEventArgs {};

template <class ArgsT>
class ofEvent {
public:
    template <class L>
    void add(L* obj, void (L::*method)(ArgsT&)) {
        remove(obj, method);
        listeners.push_back({obj, Key(method), [obj, method](ArgsT& a) { (obj->*method)(a); }});
    }
    template <class L>
    void remove(L* obj, void (L::*method)(ArgsT&)) {
        Key k(method);
        listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                       [&](const Entry& e) { return e.obj == obj && e.key == k; }),
                        listeners.end());
    }
    // A copy is walked so that a listener may add or remove listeners safely.
    void notify(ArgsT& args) {
        std::vector<Entry> current = listeners;
        for (auto& e : current) e.call(args);
    }
    std::size_t size() const { return listeners.size(); }

private:
    struct Key {
        char bytes[sizeof(void (ofEventArgs::*)())] = {};
        Key() = default;
        template <class M>
        explicit Key(M m) {
            static_assert(sizeof(M) <= sizeof(bytes), "member pointer too large");
            std::copy_n(reinterpret_cast<const char*>(&m), sizeof(M), bytes);
        }
        bool operator==(const Key& o) const { return std::equal(bytes, bytes + sizeof bytes, o.bytes); }
    };
    struct Entry {
        void* obj;
        Key key;
        std::function<void(ArgsT&)> call;
    };
    std::vector<Entry> listeners;
};

template <class ArgsT, class L>
void ofAddListener(ofEvent<ArgsT>& event, L* obj, void (L::*method)(ArgsT&)) {
    event.add(obj, method);
}

template <class ArgsT, class L>
void ofRemoveListener(ofEvent<ArgsT>& event, L* obj, void (L::*method)(ArgsT&)) {
    event.remove(obj, method);
}

// The sender is accepted for the toolkit's signature; listeners do not see it.
template <class ArgsT>
void ofNotifyEvent(ofEvent<ArgsT>& event, ArgsT& args, void* sender = nullptr) {
    (void)sender;
    event.notify(args);
}
