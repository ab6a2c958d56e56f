#pragma once

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"

namespace Tovik::CoreUtilities {

// A fixed number of elements of the concrete class C, each allocated on its own and owned by the
// collection, exposed through V (IVector or IConstVector over the element interface I). The count
// never changes after construction. Indices are not checked. No lock: the owner serialises
// access; GetCount and GetItem never allocate.
template <typename C, typename I, typename V>
class TCollection : public V {
public:
    // count elements: copies of source[0..count-1] when source is given, default ones otherwise.
    explicit TCollection(int count = 0, const C* source = nullptr) {
        if (count <= 0) {
            return;
        }
        m_items = new C*[count]();
        m_count = count;
        try {
            for (int i = 0; i < count; ++i) {
                m_items[i] = source != nullptr ? new C(source[i]) : new C();
            }
        } catch (...) {
            Release();
            throw;
        }
    }

    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    ~TCollection() override { Release(); }

    int GetCount() const override { return m_count; }

    // Element index as I; null for an empty slot.
    const I* GetItem(int index) const override { return m_items[index]; }
    I* GetItem(int index) { return m_items[index]; }

private:
    void Release() noexcept {
        for (int i = 0; i < m_count; ++i) {
            delete m_items[i];
            m_items[i] = nullptr;
        }
        delete[] m_items;
        m_items = nullptr;
        m_count = 0;
    }

    C** m_items = nullptr;
    int m_count = 0;
};

// Elements of the concrete class C held by value in a framework vector (TVector), exposed
// through V (IVector or IConstVector over the element interface I). The owner changes the count
// only through the vector's SetSize: over the copying vector the first elements are kept, over
// the no-copy vector they are replaced by default ones on reallocation. Indices are not checked.
// No lock: the owner serialises access; GetCount and GetItem never allocate.
template <typename C, typename I, typename V,
          typename TVector = Tovik::Core::TDynamicVector<C, Tovik::Core::CStepGrowthStrategy,
                                                         Tovik::Core::TEqualOperatorCopier>>
class TDynamicCollection : public V, public TVector {
public:
    TDynamicCollection() noexcept = default;
    explicit TDynamicCollection(int count)
        : TVector(count) {}
    TDynamicCollection(const TDynamicCollection& other)
        : V()
        , TVector(other) {}
    TDynamicCollection& operator=(const TDynamicCollection& other) {
        TVector::operator=(other);
        return *this;
    }
    ~TDynamicCollection() override = default;

    int GetCount() const override { return this->GetSize(); }

    const I* GetItem(int index) const override { return &(*this)[index]; }
    // Over IVector this overrides, over IConstVector it is the collection's own: it cannot be
    // marked for both.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    I* GetItem(int index) {
        return &(*this)[index];
    }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
};

} // namespace Tovik::CoreUtilities
