/*
 * Holds a filter's values of five kinds, each kind in a vector beside a collection of dirty flags.
 * The resize helpers change the two together, so a flag index is valid wherever its value index
 * is. InitFromDescriptions sizes a kind, then overwrites each slot with a default and marks it
 * dirty. Strings, curves, surfaces and custom properties are stored as reference-counted items
 * that pass through StoreNewItem, which leaves the vector holding the only reference.
 * ReleaseValues and ClearDirtyFlags then reset values or flags without touching the counts.
 */
#include "audio/dsp/FilterProperties.h"

#include "audio/dsp/EmptyVectors.h"
#include "audio/dsp/filter/FilterDescriptions.h"
#include "core/CharString.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/DynamicPropertyValue.h"
#include "math/functions/Function.h"

#include <memory>

namespace Tovik::Audio::DSP {

namespace {

using DataModel::Objects::IConstCurveInfo;
using DataModel::Objects::IConstCustomPropertyInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IConstStringInfo;
using DataModel::Objects::IConstSurfaceInfo;
using DataModel::Objects::IDynamicPropertyValue;

// A thread-safe item that owns the clone of a default; an empty holder when there is no clone.
template <typename X>
Core::IRefCountItem<const X&>* MakeClonedItem(const X& value) {
    // The unique_ptr keeps the clone until the item exists, so a failed allocation of the item
    // still frees it. release() comes last because the item owns the clone from then on, and two
    // owners would delete it twice.
    std::unique_ptr<X> clone(value.Clone());
    if (!clone) {
        return nullptr;
    }
    auto* item = new Core::MTRefCountItem<const X&, Core::OwnedPtr<const X>>(clone.get());
    clone.release();
    return item;
}

// Stores a new item (count 1, the creator's) in slot index, then gives up the creator's
// reference, so the vector's is the only one left.
template <typename X>
void StoreNewItem(Containers::IValueVector<Core::IRefCountItem<X>*>& values, int index,
                  Core::IRefCountItem<X>* item) {
    // Storing adds the vector's reference, taking the count from 1 to 2, and Release brings it
    // back to 1. In the other order the count would reach 0 and the item would be gone before it
    // was stored.
    values.SetValue(index, item);
    if (item != nullptr) {
        item->Release();
    }
}

} // namespace

bool IConstFilterProperties::IsAnyDirty(int kind) const {
    // An unknown kind yields an empty collection here, so the loop does not run and the answer is
    // false.
    const Containers::IConstVector<Core::IDirty>& flags = GetDirtyFlags(kind);
    const int count = flags.GetCount();
    for (int i = 0; i < count; ++i) {
        if (flags.GetItem(i)->IsDirty()) {
            return true;
        }
    }
    return false;
}

CFilterProperties::CFilterProperties() = default;

CFilterProperties::~CFilterProperties() = default;

const Containers::IConstValueVector<double>& CFilterProperties::GetParamValues() const {
    return m_params;
}

const Containers::IConstValueVector<IStringItem*>& CFilterProperties::GetStringValues() const {
    return m_strings;
}

const Containers::IConstValueVector<ICurveItem*>& CFilterProperties::GetCurveValues() const {
    return m_curves;
}

const Containers::IConstValueVector<ISurfaceItem*>& CFilterProperties::GetSurfaceValues() const {
    return m_surfaces;
}

const Containers::IConstValueVector<IPropertyItem*>&
CFilterProperties::GetCustomPropertyValues() const {
    return m_properties;
}

const Containers::IConstVector<Core::IDirty>& CFilterProperties::GetDirtyFlags(int kind) const {
    // Guards the index into m_dirty: kinds 0 to 4 select an element, while -1 or 5 gets the shared
    // empty collection.
    if (kind < 0 || kind >= kFilterObjectKindCount) {
        return GetEmptyDirtyFlags();
    }
    return m_dirty[kind];
}

Containers::IValueVector<double>& CFilterProperties::GetParamValues() {
    return m_params;
}

Containers::IValueVector<IStringItem*>& CFilterProperties::GetStringValues() {
    return m_strings;
}

Containers::IValueVector<ICurveItem*>& CFilterProperties::GetCurveValues() {
    return m_curves;
}

Containers::IValueVector<ISurfaceItem*>& CFilterProperties::GetSurfaceValues() {
    return m_surfaces;
}

Containers::IValueVector<IPropertyItem*>& CFilterProperties::GetCustomPropertyValues() {
    return m_properties;
}

Containers::IVector<Core::IDirty>& CFilterProperties::GetDirtyFlags(int kind) {
    // The same range rule as in the const overload. The shared collection has no elements, so a
    // caller with an unknown kind must go by its count and not index it.
    if (kind < 0 || kind >= kFilterObjectKindCount) {
        return GetEmptyDirtyFlags();
    }
    return m_dirty[kind];
}

// The parameter vector keeps its first values when it reallocates, but storage it grows into is
// uninitialised and slots beyond the count may hold older values: new slots are written here.
void CFilterProperties::ResizeParams(int count) {
    TDirtyFlags& flags = m_dirty[kKindParams];
    // Read before SetSize, since afterwards the old count is lost. Growing from 2 to 4 leaves
    // values and flags 0 and 1 alone and writes slots 2 and 3; shrinking from 4 to 2 makes the
    // loop run zero times.
    const int previous = m_params.GetCount();
    m_params.SetSize(count, false);
    flags.SetSize(count, false);
    for (int i = previous; i < count; ++i) {
        m_params.SetValue(i, 0.0);
        flags[i].ClearDirty();
    }
}

// The value vector releases the items of dropped slots and hands out regained ones empty; the
// flags that growing brings back are cleared here, whatever the storage held. The storage is
// kept, so that a set that shrinks and grows back does not allocate again.
template <typename X>
void CFilterProperties::ResizeItems(TItemValues<X>& values, TDirtyFlags& flags, int count) {
    // A negative count is taken as 0, so that the values and the flags are both emptied and their
    // counts stay equal.
    if (count < 0) {
        count = 0;
    }
    const int previous = values.GetCount();
    values.SetSize(count, false);
    flags.SetSize(count, false);
    for (int i = previous; i < count; ++i) {
        flags[i].ClearDirty();
    }
}

void CFilterProperties::Resize(const IConstFilterDescriptions& descriptions) {
    // Each kind is paired with its own element of m_dirty; a mismatched pair would give one kind's
    // flags another kind's count.
    ResizeParams(descriptions.GetParamsInfo().GetCount());
    ResizeItems(m_strings, m_dirty[kKindStrings], descriptions.GetStringsInfo().GetCount());
    ResizeItems(m_curves, m_dirty[kKindCurves], descriptions.GetCurvesInfo().GetCount());
    ResizeItems(m_surfaces, m_dirty[kKindSurfaces], descriptions.GetSurfacesInfo().GetCount());
    ResizeItems(m_properties, m_dirty[kKindCustomProperties],
                descriptions.GetPropertiesInfo().GetCount());
}

// A missing description (an empty slot of its collection) leaves the default of the kind: 0.0
// or no item; its flag is set all the same, as the previous value was replaced.
void CFilterProperties::InitFromDescriptions(const IConstFilterDescriptions& descriptions) {
    {
        const auto& infos = descriptions.GetParamsInfo();
        const int count = infos.GetCount();
        // Sizing comes first, so that every index below is valid for both the value and its flag.
        // Slots that survive the resize are overwritten too, so no earlier value remains.
        ResizeParams(count);
        for (int i = 0; i < count; ++i) {
            const IConstParamInfo* info = infos.GetItem(i);
            m_params.SetValue(i, info != nullptr ? info->GetDefault() : 0.0);
            m_dirty[kKindParams][i].SetDirty();
        }
    }
    {
        const auto& infos = descriptions.GetStringsInfo();
        const int count = infos.GetCount();
        ResizeItems(m_strings, m_dirty[kKindStrings], count);
        for (int i = 0; i < count; ++i) {
            const IConstStringInfo* info = infos.GetItem(i);
            IStringItem* item = nullptr;
            // Without a description the item stays null but is still stored, which releases
            // whatever the slot held before.
            if (info != nullptr) {
                item = new Core::MTRefCountItem<const char*, Core::CCharString>(info->GetDefault());
            }
            StoreNewItem(m_strings, i, item);
            m_dirty[kKindStrings][i].SetDirty();
        }
    }
    {
        const auto& infos = descriptions.GetCurvesInfo();
        const int count = infos.GetCount();
        ResizeItems(m_curves, m_dirty[kKindCurves], count);
        for (int i = 0; i < count; ++i) {
            const IConstCurveInfo* info = infos.GetItem(i);
            // Null arises in two ways, from a missing description or from a Clone that returns
            // nothing; both leave an empty holder, so readers of a curve must expect null.
            StoreNewItem(m_curves, i,
                         info != nullptr ? MakeClonedItem(info->GetDefault()) : nullptr);
            m_dirty[kKindCurves][i].SetDirty();
        }
    }
    {
        const auto& infos = descriptions.GetSurfacesInfo();
        const int count = infos.GetCount();
        ResizeItems(m_surfaces, m_dirty[kKindSurfaces], count);
        for (int i = 0; i < count; ++i) {
            const IConstSurfaceInfo* info = infos.GetItem(i);
            // The new item is complete before the slot is overwritten, so the previous surface is
            // released only once its replacement exists.
            StoreNewItem(m_surfaces, i,
                         info != nullptr ? MakeClonedItem(info->GetDefault()) : nullptr);
            m_dirty[kKindSurfaces][i].SetDirty();
        }
    }
    {
        const auto& infos = descriptions.GetPropertiesInfo();
        const int count = infos.GetCount();
        ResizeItems(m_properties, m_dirty[kKindCustomProperties], count);
        for (int i = 0; i < count; ++i) {
            const IConstCustomPropertyInfo* info = infos.GetItem(i);
            StoreNewItem(m_properties, i,
                         info != nullptr ? MakeClonedItem(info->GetDefault()) : nullptr);
            // Set after the store: if making the item throws, this slot keeps both its old value
            // and its old flag.
            m_dirty[kKindCustomProperties][i].SetDirty();
        }
    }
}

void CFilterProperties::InitFromFilterDefaults(const IFilter& filter) {
    // The temporary description object lives until the call returns, which is long enough because
    // the set keeps values, copied texts and clones, but no reference to the descriptions.
    InitFromDescriptions(CFilterInputDescriptions(filter));
}

void CFilterProperties::ReleaseValues() {
    // Slots are overwritten with null instead of being removed by SetSize, since removing them
    // would break the match with the flag counts. Only this set's reference is dropped; an item
    // that another set also holds lives on.
    for (int i = 0; i < m_strings.GetCount(); ++i) {
        m_strings.SetValue(i, nullptr);
    }
    for (int i = 0; i < m_curves.GetCount(); ++i) {
        m_curves.SetValue(i, nullptr);
    }
    for (int i = 0; i < m_surfaces.GetCount(); ++i) {
        m_surfaces.SetValue(i, nullptr);
    }
    for (int i = 0; i < m_properties.GetCount(); ++i) {
        m_properties.SetValue(i, nullptr);
    }
}

void CFilterProperties::ClearDirtyFlags() {
    // Covers the flags within each current count. Any that lie beyond it are cleared by the resize
    // helpers when a kind grows back over them.
    for (TDirtyFlags& flags : m_dirty) {
        const int count = flags.GetSize();
        for (int i = 0; i < count; ++i) {
            flags[i].ClearDirty();
        }
    }
}

} // namespace Tovik::Audio::DSP
