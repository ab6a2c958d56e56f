#pragma once

#include "core/ContainerInterfaces.h"

namespace Tovik::Containers {

// Two read-only vectors seen as one, without copying: the first's elements, then the second's.
// Both are borrowed and must outlive the mux. No lock; reads never allocate.
template <class I>
class TConstVectorMux : public virtual IConstVector<I> {
public:
    TConstVectorMux(const IConstVector<I>& first, const IConstVector<I>& second)
        : m_first(&first)
        , m_second(&second) {}

    int GetCount() const override { return m_first->GetCount() + m_second->GetCount(); }
    const I* GetItem(int index) const override {
        const int firstCount = m_first->GetCount();
        return index < firstCount ? m_first->GetItem(index) : m_second->GetItem(index - firstCount);
    }
    void Swap() {
        const IConstVector<I>* first = m_first;
        m_first = m_second;
        m_second = first;
    }

private:
    const IConstVector<I>* m_first;
    const IConstVector<I>* m_second;
};

} // namespace Tovik::Containers
