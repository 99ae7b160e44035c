#pragma once
// Handles to engine objects. An object registers in a process-wide slot table when it is
// made and frees its slot when it is destroyed; a Ref<T> remembers (slot, generation) and
// reads as empty from then on, so "still alive" checks never touch freed memory.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Object;

struct Handle {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t gen = 0;
    bool operator==(const Handle&) const = default;
};

class ObjectTable {
public:
    static Handle Add(Object* o);
    static void Remove(Handle h);
    // Inline and without the table's function-local guard: every Ref read comes through here.
    static Object* Get(Handle h) {
        if (h.index == 0 || h.index >= size_) return nullptr;
        const Slot& sl = data_[h.index];
        return sl.gen == h.gen ? sl.ptr : nullptr;
    }
    static size_t LiveCount();

private:
    struct Slot {
        Object* ptr = nullptr;
        uint32_t gen = 1;
        uint32_t nextFree = 0;
    };
    static std::vector<Slot>& slots();
    static uint32_t& freeHead();
    // The table's storage as Get reads it, set after every change to the table (constant
    // initialised, so handles read before any object exists see an empty table).
    static inline const Slot* data_ = nullptr;
    static inline size_t size_ = 0;
};

// A reference that goes empty when its object is destroyed. Copyable, no ownership.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p);  // defined in object.h (needs Object)
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : h_(o.handle()) {}

    T* get() const { return static_cast<T*>(ObjectTable::Get(h_)); }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferenced an empty Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    Handle handle() const { return h_; }
    void reset() { h_ = {}; }
    // A reference to the object in slot `h`, which the caller knows to be a T (the registry
    // resolving a reference whose type is only declared where it is read).
    static Ref FromHandle(Handle h) {
        Ref r;
        r.h_ = h;
        return r;
    }

private:
    Handle h_{};
};

}  // namespace eng
