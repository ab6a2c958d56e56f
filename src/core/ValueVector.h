#pragma once

#include "core/CharString.h"
#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"
#include "core/RefCountItem.h"

namespace Tovik::Core {

// Holder of one reference to a reference-counted item; empty when default-constructed. Storing
// an item adds a reference to it before the previous one is released, so storing the item
// already held is safe; destruction releases the held item. Copies hold a reference each. Not
// thread-safe itself (the item's count may be, see MTRefCountItem): one thread changes a holder
// at a time. Storing only adjusts counts (the last release frees the item).
template <typename X>
class RefCountItemPtr {
public:
    using Item = IRefCountItem<X>;

    RefCountItemPtr() noexcept = default;
    RefCountItemPtr(const RefCountItemPtr& other) noexcept
        : m_item(other.m_item) {
        if (m_item != nullptr) {
            m_item->AddRef();
        }
    }
    RefCountItemPtr& operator=(const RefCountItemPtr& other) {
        Store(other.m_item);
        return *this;
    }
    RefCountItemPtr& operator=(Item* item) {
        Store(item);
        return *this;
    }
    ~RefCountItemPtr() {
        if (m_item != nullptr) {
            m_item->Release();
        }
        m_item = nullptr;
    }

    // The held item; null when empty.
    Item* Get() const noexcept { return m_item; }
    explicit operator Item*() const noexcept { return m_item; }

private:
    void Store(Item* item) {
        if (item != nullptr) {
            item->AddRef();
        }
        Item* previous = m_item;
        m_item = item;
        if (previous != nullptr) {
            previous->Release();
        }
    }

    Item* m_item = nullptr;
};

} // namespace Tovik::Core

namespace Tovik::Containers {

// Values of type T kept in holders of type H and exposed as IValueVector over T. Holders used:
// Tovik::Core::CCharString for T = const char* (each holder owns a copy of its text; GetValue is
// never null), and Tovik::Core::RefCountItemPtr<X> for T = Tovik::Core::IRefCountItem<X>* (each
// holder keeps one reference; an empty holder reads as null). Indices are not checked. No lock:
// the owner serialises access; GetCount and GetValue never allocate, SetValue on item holders
// only adjusts counts.
template <typename T, typename H>
class ValueVector : public IValueVector<T> {
public:
    explicit ValueVector(int count = 0)
        : m_holders(count) {}
    ValueVector(const ValueVector& other)
        : IValueVector<T>()
        , m_holders(other.m_holders) {}
    ValueVector& operator=(const ValueVector& other) {
        m_holders = other.m_holders;
        return *this;
    }
    ~ValueVector() override = default;

    // Resizes the holder vector, shrinking its storage where the growth rule allows: kept holders
    // stay, new ones are empty.
    virtual void SetSize(int count) { SetSize(count, true); }

    // The same, keeping the storage unless shrink is set. Storage that is kept may hold dropped
    // holders, so they are emptied first: their values go now, and never come back on growth.
    // Without shrink, growing back within the storage allocates nothing.
    void SetSize(int count, bool shrink) {
        for (int i = count < 0 ? 0 : count; i < m_holders.GetSize(); ++i)
            m_holders[i] = T();
        m_holders.SetSize(count, shrink);
    }

    int GetCount() const override { return m_holders.GetSize(); }
    T GetValue(int index) const override { return static_cast<T>(m_holders[index]); }
    void SetValue(int index, T value) override { m_holders[index] = value; }

private:
    Tovik::Core::TDynamicVector<H, Tovik::Core::CStepGrowthStrategy,
                                Tovik::Core::TEqualOperatorCopier>
        m_holders;
};

// Pointers to objects that belong to somebody else, exposed as IConstValueVector over const X&.
// The slots start null; the owner stores a pointer in every slot (SetPointer) before the vector
// is read. Destruction frees the pointer array only. Indices are not checked. No lock: the owner
// serialises access; nothing but construction allocates.
template <typename X, typename T = const X&>
class TPointersValueVector : public IConstValueVector<T> {
public:
    explicit TPointersValueVector(int count = 0)
        : m_pointers(count) {
        for (int i = 0; i < count; ++i) {
            m_pointers[i] = nullptr;
        }
    }
    TPointersValueVector(const TPointersValueVector& other)
        : IConstValueVector<T>()
        , m_pointers(other.m_pointers) {}
    TPointersValueVector& operator=(const TPointersValueVector& other) {
        m_pointers = other.m_pointers;
        return *this;
    }
    ~TPointersValueVector() override = default;

    int GetCount() const override { return m_pointers.GetSize(); }
    // The object slot index points to; the slot must hold a pointer.
    T GetValue(int index) const override { return *m_pointers[index]; }

    void SetPointer(int index, X* object) noexcept { m_pointers[index] = object; }
    X* GetPointer(int index) const noexcept { return m_pointers[index]; }

private:
    Tovik::Core::TDynamicVector<X*, Tovik::Core::CStepGrowthStrategy,
                                Tovik::Core::TEqualOperatorCopier>
        m_pointers;
};

} // namespace Tovik::Containers
