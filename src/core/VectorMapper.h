#pragma once

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"

namespace Tovik::Containers {

// A remapped view of other vectors: item k names a source vector and an index in it, and element
// k of the mapper is that source's element. Channel maps of stream vectors use it to present a
// subset of channels, or one channel several times, without copying samples.
//
// The mapper owns only its items; the sources are borrowed and must outlive every read. An item
// without a source reads as null. The owner sets items directly and changes their count through
// SetSize; growing within the storage allocates nothing. No lock: one thread at a time; reading
// never allocates.
template <typename I>
class TVectorMapper : public IVector<I> {
public:
    struct SItem {
        IVector<I>* source = nullptr;
        int index = 0;
    };

    TVectorMapper() noexcept = default;
    TVectorMapper(const TVectorMapper&) = delete;
    TVectorMapper& operator=(const TVectorMapper&) = delete;
    ~TVectorMapper() override = default;

    int GetCount() const override { return m_items.GetSize(); }
    const I* GetItem(int index) const override {
        const SItem& item = m_items[index];
        return item.source != nullptr ? item.source->GetItem(item.index) : nullptr;
    }
    I* GetItem(int index) override {
        SItem& item = m_items[index];
        return item.source != nullptr ? item.source->GetItem(item.index) : nullptr;
    }

    // Items beyond the old count keep what the storage held: set every item that is read.
    void SetSize(int count, bool shrink) { m_items.SetSize(count, shrink); }
    SItem& operator[](int index) noexcept { return m_items[index]; }
    const SItem& operator[](int index) const noexcept { return m_items[index]; }

private:
    Core::TDynamicVector<SItem, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier> m_items;
};

} // namespace Tovik::Containers
