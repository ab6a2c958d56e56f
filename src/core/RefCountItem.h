#pragma once

#include <atomic>
#include <cassert>
#include <type_traits>
#include <utility>

namespace Tovik::Core {

// A shared value that lives while someone holds a reference to it. T is what the value is seen
// as: a pointer (const char* for text) or a reference (const Tovik::Math::IFunction&, ...).
//
// Ownership: the creator holds the first reference (a new item has a count of 1); every further
// holder adds one and releases it when done; the release of the last reference deletes the item
// and with it the held value. Release is the only way to end an item's life while it is shared.
template <class T>
class IRefCountItem {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual int GetRefCount() const = 0;
    virtual T Get() const = 0;

    // The dereference forms all give what Get gives.
    T operator*() const { return Get(); }
    operator T() const { return Get(); }
    std::remove_reference_t<T>* operator->() const requires std::is_reference_v<T> {
        return &Get();
    }

    virtual ~IRefCountItem() = default;
};

// Holder of one heap object for a reference-counted item: deletes the object (through its
// virtual destructor) when the item goes. Seen as X& or X* by the item's Get.
template <class X>
class OwnedPtr {
public:
    OwnedPtr() = default;
    explicit OwnedPtr(X* object)
        : m_object(object) {}
    ~OwnedPtr() { delete m_object; }

    OwnedPtr(const OwnedPtr&) = delete;
    OwnedPtr& operator=(const OwnedPtr&) = delete;

    operator X&() const {
        assert(m_object);
        return *m_object;
    }
    operator X*() const { return m_object; }

private:
    X* m_object = nullptr;
};

// A reference-counted item for values that stay on one thread: plain arithmetic on the count.
// H is the holder that owns the value: Tovik::Core::CCharString for T = const char* (the item
// keeps its own copy of the text), OwnedPtr<X> for T = X& or X*. The constructor's arguments
// build the holder. Allocate items with new: the last Release deletes the item.
template <class T, class H>
class RefCountItem : public IRefCountItem<T> {
public:
    template <class... Args>
    requires std::is_constructible_v<H, Args&&...>
    explicit RefCountItem(Args&&... args)
        : m_holder(std::forward<Args>(args)...) {}

    RefCountItem(const RefCountItem&) = delete;
    RefCountItem& operator=(const RefCountItem&) = delete;

    void AddRef() override { ++m_count; }

    void Release() override {
        assert(m_count > 0);
        if (--m_count == 0)
            delete this;
    }

    int GetRefCount() const override { return m_count; }
    T Get() const override { return m_holder; }

private:
    H m_holder;
    int m_count = 1;
};

// The same item for values shared between threads: AddRef and Release may be called from any
// thread, and the thread that releases the last reference deletes the item. The count changes
// by atomic read-modify-write only; the decrement that yields 1 decides the deletion, so exactly
// one thread deletes. Neither operation blocks or allocates (the final Release frees memory).
template <class T, class H>
class MTRefCountItem : public IRefCountItem<T> {
public:
    template <class... Args>
    requires std::is_constructible_v<H, Args&&...>
    explicit MTRefCountItem(Args&&... args)
        : m_holder(std::forward<Args>(args)...) {}

    MTRefCountItem(const MTRefCountItem&) = delete;
    MTRefCountItem& operator=(const MTRefCountItem&) = delete;

    void AddRef() override { m_count.fetch_add(1, std::memory_order_relaxed); }

    void Release() override {
        // acq_rel: every holder's use of the value happens before the deleting thread frees it.
        const int previous = m_count.fetch_sub(1, std::memory_order_acq_rel);
        assert(previous > 0);
        if (previous == 1)
            delete this;
    }

    int GetRefCount() const override { return m_count.load(std::memory_order_acquire); }
    T Get() const override { return m_holder; }

private:
    H m_holder;
    std::atomic<int> m_count{1};
};

} // namespace Tovik::Core
