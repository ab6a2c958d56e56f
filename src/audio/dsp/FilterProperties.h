#pragma once

#include "audio/dsp/DynamicParamsValues.h"
#include "core/Collection.h"
#include "core/ContainerInterfaces.h"
#include "core/Dirty.h"
#include "core/RefCountItem.h"
#include "core/ValueVector.h"
#include "datamodel/info/Forward.h"

namespace Tovik::Math {
class IFunction;
class IBinaryFunction;
} // namespace Tovik::Math

namespace Tovik::Audio::DSP {

class IFilter;

// The five kinds of values a filter publishes, in the order every property set keeps them; the
// kind selects a dirty collection.
enum EFilterObjectKind : int {
    kKindParams = 0,
    kKindStrings = 1,
    kKindCurves = 2,
    kKindSurfaces = 3,
    kKindCustomProperties = 4,
};

constexpr int kFilterObjectKindCount = 5;

// Shared values of the kinds other than parameters: each value is a reference-counted item whose
// count is atomic, so that property sets on different threads may hold the same value.
using IStringItem = Core::IRefCountItem<const char*>;
using ICurveItem = Core::IRefCountItem<const Math::IFunction&>;
using ISurfaceItem = Core::IRefCountItem<const Math::IBinaryFunction&>;
using IPropertyItem = Core::IRefCountItem<const DataModel::Objects::IDynamicPropertyValue&>;

// The descriptions a property set is sized and filled from: one read-only collection per kind,
// element i describing value i of that kind. The filter owns them; a property set only reads them
// while it is being sized or filled.
class IConstFilterDescriptions {
public:
    virtual const Containers::IConstVector<DataModel::Objects::IConstParamInfo>&
    GetParamsInfo() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstStringInfo>&
    GetStringsInfo() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>&
    GetCurvesInfo() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>&
    GetSurfacesInfo() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetPropertiesInfo() const = 0;

    virtual ~IConstFilterDescriptions() = default;
};

// Read access to a snapshot of a filter's values of all five kinds, with one dirty flag per value
// telling which values changed since the last exchange. An empty holder in a string, curve,
// surface or custom-property vector reads as null. No lock: the owner serialises access.
class IConstFilterProperties {
public:
    virtual const Containers::IConstValueVector<double>& GetParamValues() const = 0;
    virtual const Containers::IConstValueVector<IStringItem*>& GetStringValues() const = 0;
    virtual const Containers::IConstValueVector<ICurveItem*>& GetCurveValues() const = 0;
    virtual const Containers::IConstValueVector<ISurfaceItem*>& GetSurfaceValues() const = 0;
    virtual const Containers::IConstValueVector<IPropertyItem*>&
    GetCustomPropertyValues() const = 0;
    // The dirty flags of one kind (EFilterObjectKind); an unknown kind gives an empty collection.
    virtual const Containers::IConstVector<Core::IDirty>& GetDirtyFlags(int kind) const = 0;

    virtual ~IConstFilterProperties() = default;

    // True when a flag of the kind is set; stops at the first. Never allocates.
    bool IsAnyDirty(int kind) const;
};

// Write access to the same snapshot: the values and flags can be changed, the counts cannot.
class IFilterProperties : public virtual IConstFilterProperties {
public:
    using IConstFilterProperties::GetCurveValues;
    using IConstFilterProperties::GetCustomPropertyValues;
    using IConstFilterProperties::GetDirtyFlags;
    using IConstFilterProperties::GetParamValues;
    using IConstFilterProperties::GetStringValues;
    using IConstFilterProperties::GetSurfaceValues;

    virtual Containers::IValueVector<double>& GetParamValues() = 0;
    virtual Containers::IValueVector<IStringItem*>& GetStringValues() = 0;
    virtual Containers::IValueVector<ICurveItem*>& GetCurveValues() = 0;
    virtual Containers::IValueVector<ISurfaceItem*>& GetSurfaceValues() = 0;
    virtual Containers::IValueVector<IPropertyItem*>& GetCustomPropertyValues() = 0;
    virtual Containers::IVector<Core::IDirty>& GetDirtyFlags(int kind) = 0;

    ~IFilterProperties() override = default;
};

// A filter's values of all five kinds with their dirty flags. New sets are empty. The DSP
// framework sizes and fills them from a filter's descriptions and passes changed values between
// pairs of them. Each kind's dirty collection always has as many flags as that kind has values.
//
// Ownership: the set holds one reference to every item in its vectors and releases it when a
// slot is overwritten, dropped by a resize, released, or when the set is destroyed. Items made by
// InitFromDescriptions own their own copy of the text or clone of the default.
//
// Threads: no lock; one thread at a time (the owner serialises access). The item counts are
// atomic, so items may be shared with sets or holders on other threads. Reading values and flags,
// ClearDirtyFlags and IsAnyDirty never allocate; Resize allocates when a kind grows past its
// storage, InitFromDescriptions allocates its items, and releasing a last reference frees one.
class CFilterProperties : public IFilterProperties {
public:
    CFilterProperties();
    CFilterProperties(const CFilterProperties&) = delete;
    CFilterProperties& operator=(const CFilterProperties&) = delete;
    ~CFilterProperties() override;

    const Containers::IConstValueVector<double>& GetParamValues() const override;
    const Containers::IConstValueVector<IStringItem*>& GetStringValues() const override;
    const Containers::IConstValueVector<ICurveItem*>& GetCurveValues() const override;
    const Containers::IConstValueVector<ISurfaceItem*>& GetSurfaceValues() const override;
    const Containers::IConstValueVector<IPropertyItem*>& GetCustomPropertyValues() const override;
    const Containers::IConstVector<Core::IDirty>& GetDirtyFlags(int kind) const override;

    Containers::IValueVector<double>& GetParamValues() override;
    Containers::IValueVector<IStringItem*>& GetStringValues() override;
    Containers::IValueVector<ICurveItem*>& GetCurveValues() override;
    Containers::IValueVector<ISurfaceItem*>& GetSurfaceValues() override;
    Containers::IValueVector<IPropertyItem*>& GetCustomPropertyValues() override;
    Containers::IVector<Core::IDirty>& GetDirtyFlags(int kind) override;

    // Gives every kind as many values and flags as it has descriptions. Values and flags below
    // both counts are kept; new ones are defaults (0.0 for parameters, no item otherwise) with
    // clear flags; items dropped by shrinking are released.
    void Resize(const IConstFilterDescriptions& descriptions);

    // Sizes as Resize does, then sets every value to its description's default (a new item with
    // a copy of the text or a clone of the default, held by this set alone) and every flag. The
    // items held before are released.
    void InitFromDescriptions(const IConstFilterDescriptions& descriptions);
    // InitFromDescriptions from the filter's input descriptions: a filter's starting values.
    void InitFromFilterDefaults(const IFilter& filter);

    // Releases every string, curve, surface and custom-property item, leaving empty holders; the
    // counts, the parameter values and the flags stay.
    void ReleaseValues();

    // Clears every flag of every kind.
    void ClearDirtyFlags();

private:
    template <typename X>
    using TItemValues = Containers::ValueVector<Core::IRefCountItem<X>*, Core::RefCountItemPtr<X>>;
    using TDirtyFlags = CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty,
                                                          Containers::IVector<Core::IDirty>>;

    void ResizeParams(int count);
    template <typename X>
    void ResizeItems(TItemValues<X>& values, TDirtyFlags& flags, int count);

    CDynamicParamsValues m_params;
    TItemValues<const char*> m_strings;
    TItemValues<const Math::IFunction&> m_curves;
    TItemValues<const Math::IBinaryFunction&> m_surfaces;
    TItemValues<const DataModel::Objects::IDynamicPropertyValue&> m_properties;
    TDirtyFlags m_dirty[kFilterObjectKindCount];
};

} // namespace Tovik::Audio::DSP
