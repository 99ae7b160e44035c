#pragma once
// Process-wide events. A handler is an object and a method:
//   static eng::Event<> YesButton;
//   YesButton.Add<&Shop::OnYes>(this);  ...  YesButton.Remove<&Shop::OnYes>(this);
//   YesButton.Raise();
// Adding the same handler twice makes two entries; Remove takes one entry away. Raise visits a
// copy of the list taken when it begins, so handlers added or removed while raising take effect
// from the next raise. Raising an empty event does nothing. A handler whose object has been
// destroyed is skipped and dropped. Free functions can be added too (no owner to outlive).
#include <algorithm>
#include <vector>

#include "platform/engine/handle.h"

namespace eng {

template <class... Args>
class Event {
public:
    using Thunk = void (*)(void* obj, Args...);

    template <auto Method, class C>
    void Add(C* obj) {
        entries_.push_back({obj, &Call<Method, C>, Ref<Object>(static_cast<Object*>(obj)).handle(), true});
    }
    template <auto Method, class C>
    void Remove(C* obj) {
        RemoveEntry(obj, &Call<Method, C>);
    }
    void Add(void (*fn)(Args...)) { entries_.push_back({reinterpret_cast<void*>(fn), &CallFree, {}, false}); }
    void Remove(void (*fn)(Args...)) { RemoveEntry(reinterpret_cast<void*>(fn), &CallFree); }

    // Takes away every handler added with an object whose handle is `owner` (all the handlers
    // one caller added), and nothing else. Like Remove, it takes effect from the next raise.
    void RemoveOwner(Handle owner) {
        if (owner == Handle{}) return;
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](const Entry& e) { return e.owned && e.owner == owner; }),
                       entries_.end());
    }
    bool HasHandlers() const { return !entries_.empty(); }
    size_t Count() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

    void Raise(Args... args) {
        if (entries_.empty()) return;
        // Snapshot; reuse a buffer per nesting depth so raising does not allocate once warm.
        if (depth_ >= scratch_.size()) scratch_.emplace_back();
        std::vector<Entry>& snap = scratch_[depth_];
        snap.assign(entries_.begin(), entries_.end());
        ++depth_;
        bool dropped = false;
        for (const Entry& e : snap) {
            if (e.owned && !ObjectTable::Get(e.owner)) { dropped = true; continue; }
            e.thunk(e.obj, args...);
        }
        --depth_;
        if (dropped)
            entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                          [](const Entry& e) { return e.owned && !ObjectTable::Get(e.owner); }),
                           entries_.end());
    }

private:
    struct Entry {
        void* obj;
        Thunk thunk;
        Handle owner;
        bool owned;
    };
    template <auto Method, class C>
    static void Call(void* o, Args... a) { (static_cast<C*>(o)->*Method)(a...); }
    static void CallFree(void* f, Args... a) { reinterpret_cast<void (*)(Args...)>(f)(a...); }
    void RemoveEntry(void* obj, Thunk t) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->obj == obj && it->thunk == t) { entries_.erase(it); return; }
    }
    std::vector<Entry> entries_;
    std::vector<std::vector<Entry>> scratch_;
    size_t depth_ = 0;
};

}  // namespace eng
