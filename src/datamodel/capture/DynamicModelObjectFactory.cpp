/*
 * Builds dynamic objects that answer by interface GUID for a model value, group, action or
 * collection. Value and group exposures start from a set of read-only rows, and the writable forms
 * add their rows to that same object. The table size is summed on the way down: each layer adds
 * its own row count to extra, and the innermost call allocates the total. An owned value or group
 * is held apart from the rows so that it outlives the serializers pointing at it, while an owned
 * action or collection is held by one of its rows.
 */
#include "datamodel/capture/DynamicModelObjectFactory.h"

#include "core/Ownership.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/CustomPropertyFiles.h"
#include "datamodel/capture/ModelTypedValueSerializer.h"
#include "datamodel/capture/ModelValueSerializer.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/ObjectsGroupContentSerializer.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/DynamicPropertyValue.h"

namespace Tovik::DataModel {

namespace {

// The interfaces each row registers, to size the exposure's table.
constexpr int ConstValueInterfaces = 5; // value, change event, gesture, description, serializer
// Must equal the rows that AddWritable registers, where AddDeSerializer accounts for two of the
// four. CreateCustomPropertyObject adds the same four itself, so a change to one affects both.
constexpr int WritableInterfaces = 4;   // value, gesture, serializable, deserializer

// Keeps the exposed object, when the exposure owns it, until every holder is gone: the
// serializers and file objects let go of the object's value when they are deleted. (A base
// class is destroyed after the classes that follow it.)
class CExposedObject {
protected:
    // Stays null when the caller keeps ownership. The Core::IVoid type lets one plain member hold
    // an object whatever its interface type.
    std::unique_ptr<Core::IVoid> m_object;
};

// The order of the bases carries the lifetime rule: CDynamicObject, with the rows, is destroyed
// first and m_object last. Swapping them would delete the model object while its serializers still
// refer to it.
class CExposure : private CExposedObject, public Runtime::CDynamicObject {
public:
    explicit CExposure(int interfacesCount)
        : CDynamicObject(interfacesCount) {}

    template <class I>
    void Own(I* object, bool owned) {
        // With owned false nothing is stored, and the caller must keep the object alive for as
        // long as the exposure, because rows and serializers still point to it.
        if (owned)
            m_object = std::make_unique<Core::TOwnership<I>>(object, true);
    }

    // Registers the pointer under the GUID of interface Key.
    template <class Key, class I>
    void Add(I* pointer, bool owned = false) {
        // The GUID comes from Key but the wrapper's type comes from the pointer, so callers cast
        // to Key's interface first. An interface base can lie at another address within the
        // object, and an uncast pointer would be held under a GUID that promises a different type.
        AddInterface(new Core::TOwnership<I>(pointer, owned), Runtime::TTypeInfoTraits<Key>::GUID);
    }

    // Registers a deserializer both as the serializable object (owned) and as the deserializer.
    void AddDeSerializer(Serialization::IValueSerializable* deserializer) {
        // One object fills two rows, and only this one owns it; making the second an owner too
        // would delete the deserializer twice.
        Add<Serialization::IValueSerializable>(deserializer, true);
        Add<Serialization::IValueDeSerialize>(
            static_cast<Serialization::IValueDeSerialize*>(deserializer));
    }
};

// The read-only value row: the value interface, its change event, its gesture state, its
// description and a serializer.
template <class TConst>
CExposure* ExposeConstValue(TConst* object, Serialization::IValueSerialize* serializer, bool owned,
                            int interfacesCount) {
    // interfacesCount is the whole table: the five rows added below plus those that callers add
    // afterwards.
    auto* exposure = new CExposure(interfacesCount);
    exposure->Own(object, owned);
    // This row borrows even when owned is true, since Own already holds the object and a second
    // owner would delete it twice.
    exposure->Add<TConst>(object);
    exposure->Add<Core::IValueChangedEventProvider>(
        static_cast<Core::IValueChangedEventProvider*>(object));
    exposure->Add<Core::IConstCapture>(static_cast<Core::IConstCapture*>(object));
    // The row keeps the address of the description that GetInfo refers to, so it is valid only as
    // long as the object keeps that description in place.
    exposure->Add<IConstObjectInfo>(static_cast<const IConstObjectInfo*>(&object->GetInfo()));
    exposure->Add<Serialization::IValueSerialize>(serializer, true);
    return exposure;
}

// The writable additions to a read-only row: the writable interface, the gesture and a
// deserializer (which also serializes).
template <class TWritable>
CExposure* AddWritable(CExposure* exposure, TWritable* object,
                       Serialization::IValueSerializable* deserializer) {
    // The read-only interface is already registered for this object, so a lookup by either GUID
    // reaches the same value.
    exposure->Add<TWritable>(object);
    exposure->Add<Core::ICapture>(static_cast<Core::ICapture*>(object));
    exposure->AddDeSerializer(deserializer);
    return exposure;
}

// Used for parameters and strings; extra counts the rows wanted beyond the five read-only ones.
template <class TConst>
CExposure* ExposePlainConst(TConst* object, bool owned, int extra) {
    return ExposeConstValue(object, new ModelValueSerializer<TConst>(object), owned,
                            ConstValueInterfaces + extra);
}

// Differs from ExposePlainConst only in the serializer, which is the typed one used for curves,
// surfaces and custom properties.
template <class TConst>
CExposure* ExposeTypedConst(TConst* object, bool owned, int extra) {
    return ExposeConstValue(object, new ModelTypedValueSerializer<TConst>(object), owned,
                            ConstValueInterfaces + extra);
}

// TConst is named by the caller and TWritable deduced from the pointer. For example, extra = 2 is
// passed on as 2 + 4 = 6, and ExposePlainConst sizes the table at 5 + 6 = 11: five read-only rows,
// four writable ones and two left for the caller.
template <class TConst, class TWritable>
CExposure* ExposePlain(TWritable* object, bool owned, int extra) {
    auto* deserializer = new ModelValueDeSerializer<TWritable>(object);
    return AddWritable(
        ExposePlainConst(static_cast<TConst*>(object), owned, extra + WritableInterfaces), object,
        deserializer);
}

// Counts rows as ExposePlain does, but pairs the typed serializer with the typed deserializer.
template <class TConst, class TWritable>
CExposure* ExposeTyped(TWritable* object, bool owned, int extra) {
    auto* deserializer = new ModelTypedValueDeSerializer<TWritable>(object);
    return AddWritable(
        ExposeTypedConst(static_cast<TConst*>(object), owned, extra + WritableInterfaces), object,
        deserializer);
}

} // namespace

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateConstParamObject(IConstCaptureParam* object, bool owned,
                                                   int extra) const {
    return ExposePlainConst(object, owned, extra);
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateConstStringObject(IConstCaptureString* object, bool owned,
                                                    int extra) const {
    return ExposePlainConst(object, owned, extra);
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateConstCurveObject(IConstCaptureCurve* object, bool owned,
                                                   int extra) const {
    return ExposeTypedConst(object, owned, extra);
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateConstSurfaceObject(IConstCaptureSurface* object, bool owned,
                                                     int extra) const {
    return ExposeTypedConst(object, owned, extra);
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateConstCustomPropertyObject(IConstCaptureCustomProperty* object,
                                                            bool owned, int extra) const {
    // The added one is for the file saver, so extra = 0 gives a table of 5 + 1 = 6 rows.
    CExposure* exposure = ExposeTypedConst(object, owned, extra + 1);
    // The row owns the saver, which therefore goes before an owned object does.
    exposure->Add<IFileSaver>(static_cast<IFileSaver*>(new CCustomPropertyFileSaver(object)), true);
    return exposure;
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateParamObject(ICaptureParam* object, bool owned, int extra) const {
    return ExposePlain<IConstCaptureParam>(object, owned, extra);
}

Runtime::CDynamicObject* CDynamicModelObjectFactory::CreateStringObject(ICaptureString* object,
                                                                        bool owned,
                                                                        int extra) const {
    return ExposePlain<IConstCaptureString>(object, owned, extra);
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateCurveObject(ICaptureCurve* object, bool owned, int extra) const {
    return ExposeTyped<IConstCaptureCurve>(object, owned, extra);
}

Runtime::CDynamicObject* CDynamicModelObjectFactory::CreateSurfaceObject(ICaptureSurface* object,
                                                                         bool owned,
                                                                         int extra) const {
    return ExposeTyped<IConstCaptureSurface>(object, owned, extra);
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateCustomPropertyObject(ICaptureCustomProperty* object, bool owned,
                                                       int extra) const {
    // Called once for the loader and once for the deserializer, so each gets the result of its own
    // request. Without a factory both receive null.
    auto createInit = [&]() -> Objects::ICustomPropertyInit* {
        return m_initFactory ? m_initFactory->CreateCustomPropertyInit(object->GetValue())
                             : nullptr;
    };
    auto* loader = new CCustomPropertyFileLoader(object, createInit(), m_invoker);
    auto* deserializer = new CCustomPropertyDeSerializer(object, createInit(), m_invoker);
    // ExposeTyped does not fit here because the deserializer is a special one that takes an
    // initialiser and the invoker, so the writable rows are added by hand. With extra = 0 the
    // table has 5 + 4 + 1 = 10 rows, the last one for the file loader.
    CExposure* exposure = ExposeTypedConst(static_cast<IConstCaptureCustomProperty*>(object), owned,
                                           extra + WritableInterfaces + 1);
    exposure->Add<ICaptureCustomProperty>(object);
    exposure->Add<Core::ICapture>(static_cast<Core::ICapture*>(object));
    exposure->Add<IFileLoader>(static_cast<IFileLoader*>(loader), true);
    exposure->AddDeSerializer(deserializer);
    return exposure;
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateConstObjectsGroupObject(IConstObjectsGroup* group, bool owned,
                                                          int extra) const {
    // Groups have their own serializer, which takes the policy as well, so the five read-only rows
    // are written out here instead of going through ExposeConstValue.
    auto* serializer = new CObjectsGroupContentValueSerializer(group, m_policy);
    auto* exposure = new CExposure(ConstValueInterfaces + extra);
    exposure->Own(group, owned);
    exposure->Add<IConstObjectsGroup>(group);
    exposure->Add<Core::IValueChangedEventProvider>(
        static_cast<Core::IValueChangedEventProvider*>(group));
    exposure->Add<Core::IConstCapture>(static_cast<Core::IConstCapture*>(group));
    // Calling through a const reference can select only a const GetInfo, which keeps the
    // description row read-only.
    const IConstObjectsGroup& view = *group;
    exposure->Add<IConstObjectInfo>(&view.GetInfo());
    exposure->Add<Serialization::IValueSerialize>(
        static_cast<Serialization::IValueSerialize*>(serializer), true);
    return exposure;
}

Runtime::CDynamicObject* CDynamicModelObjectFactory::CreateObjectsGroupObject(IObjectsGroup* group,
                                                                              bool owned,
                                                                              int extra) const {
    auto* deserializer = new CObjectsGroupContentValueDeSerializer(group, m_policy);
    // The downcast holds because CreateConstObjectsGroupObject creates a CExposure; if it returned
    // another kind of dynamic object, the Add calls below would be undefined behaviour.
    auto* exposure = static_cast<CExposure*>(CreateConstObjectsGroupObject(
        static_cast<IConstObjectsGroup*>(group), owned, extra + WritableInterfaces));
    exposure->Add<IObjectsGroup>(group);
    exposure->Add<Core::ICapture>(static_cast<Core::ICapture*>(group));
    exposure->AddDeSerializer(deserializer);
    return exposure;
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateActionObject(Objects::IConstAction* action, bool owned,
                                               int extra) const {
    auto* exposure = new CExposure(1 + extra);
    // The row itself can own the action, since no serializer or file object here depends on it.
    exposure->Add<Objects::IConstAction>(action, owned);
    return exposure;
}

Runtime::CDynamicObject*
CDynamicModelObjectFactory::CreateConstCollectionObject(IConstCollection* collection, bool owned,
                                                        int extra) const {
    auto* exposure = new CExposure(1 + extra);
    exposure->Add<IConstCollection>(collection, owned);
    return exposure;
}

Runtime::CDynamicObject* CDynamicModelObjectFactory::CreateCollectionObject(ICollection* collection,
                                                                            bool owned,
                                                                            int extra) const {
    auto* exposure = new CExposure(2 + extra);
    // Both rows refer to one collection, so only the writable row takes ownership and this one
    // borrows.
    exposure->Add<IConstCollection>(static_cast<IConstCollection*>(collection));
    exposure->Add<ICollection>(collection, owned);
    return exposure;
}

} // namespace Tovik::DataModel
