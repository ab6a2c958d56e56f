#pragma once

#include "appengine/skin/loader/LoaderAdapters.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"

#include <string>

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::DataModel {
class IObjectInfo;
} // namespace Tovik::DataModel

namespace Tovik::AppEngine {

class CSkinModelFactory;
class ISkinModelExposure;

// The sequence every skin element follows to publish a property of what it built as a model
// object "<id>.<property>": nothing without an id; nothing, at no cost, when the skin never
// refers to the full name; otherwise a description completed from the element's attributes
// named after the property, a property wrapper over the object and its registration with the
// skin model, which owns the wrapper from then on (also when the registration fails).
//
//     CPropertyPublisher publisher(loader, attributes);
//     if (const char* name = publisher.GetExposedName("visible")) {
//         DataModel::Objects::CParamInfo info(2, 0, 1, cell.IsVisible());
//         bool result = publisher.ApplyParamInfoAttributes(info, "visible");
//         result = publisher.AddParam(name, NewCaptureValueWrapper<bool>(&cell, info, ...)) &&
//         result;
//     }
//
// Publishing an unreferred property allocates nothing. The publisher lives for one element's
// begin and borrows the loader and the attributes; the loader's target model receives the
// objects, tested against the loader's required-objects list. GUI thread of the skin.
class CPropertyPublisher {
public:
    CPropertyPublisher(CSkinModelFactory& loader,
                       const Containers::IConstNamedAttributes& attributes);
    // Names start with the given prefix (an id, or a property's full name for its parts)
    // instead of the element's "id".
    CPropertyPublisher(CSkinModelFactory& loader,
                       const Containers::IConstNamedAttributes& attributes, const char* prefix);
    CPropertyPublisher(const CPropertyPublisher&) = delete;
    CPropertyPublisher& operator=(const CPropertyPublisher&) = delete;

    // The element's "id" (or the given prefix), null when it has none or an empty one.
    const char* GetId() const { return m_id; }
    // "<id>.<property>" when the element has an id and the skin refers to that name; else null.
    // The text stays valid until the next call.
    const char* GetExposedName(const char* property);
    // Whether the name (a full name) is referred to by the skin.
    bool IsExposed(const char* name) const;

    // The element's attributes "<prefix>.name", ".comment", ".locked", ".lock_context",
    // ".persistence_context" and ".load_file_types" complete the description; the parameter
    // form then reads ".max", ".min" and ".default". False when a file loader is refused.
    bool ApplyInfoAttributes(DataModel::IObjectInfo& info, const char* prefix);
    bool ApplyParamInfoAttributes(DataModel::Objects::IParamInfo& info, const char* prefix);

    // Registration under the full name, the model owning the object in every case.
    bool AddParam(const char* name, DataModel::ICaptureParam* object);
    bool AddConstParam(const char* name, DataModel::IConstCaptureParam* object);
    bool AddString(const char* name, DataModel::ICaptureString* object);
    bool AddConstString(const char* name, DataModel::IConstCaptureString* object);
    // An event that stays its owner's (an adapter the model owns apart).
    bool AddEvent(const char* name, Core::IEventProvider* event);

    CSkinModelFactory& GetLoader() const { return m_loader; }
    ISkinModel& GetModel() const;
    const Containers::IConstNamedAttributes& GetAttributes() const { return m_attributes; }

private:
    ISkinModelExposure& GetExposure() const;

    CSkinModelFactory& m_loader;
    const Containers::IConstNamedAttributes& m_attributes;
    const char* m_id;
    // The last full name; names that fit stay in the buffer, so a lookup allocates nothing.
    char m_buffer[128];
    std::string m_longName;
};

// Gives an object that nothing else owns (a font wrapper, an event wrapper) to the skin model,
// which deletes it with itself.
template <class T>
void HandOverObject(ISkinModel& owner, T* object) {
    AddOwnedObject(owner, object);
}

// A new property wrapper over the source's getter (and setter) with a copy of the description;
// the caller registers it. TStored is the type the getter returns, TSetType the type the setter
// takes. A null event or capture: the wrapper makes its own.
template <class TStored, class TSource, class TGetter>
DataModel::IConstCaptureParam*
NewConstCaptureValueWrapper(TSource* source, const DataModel::Objects::IConstParamInfo& info,
                            TGetter getter, Core::IEventProvider* changed = nullptr,
                            Core::IConstCapture* capture = nullptr) {
    auto* wrapper =
        new DataModel::TConstParamValueWrapper<TSource, TStored>(source, getter, changed, capture);
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

template <class TSource, class TGetter>
DataModel::IConstCaptureString*
NewConstCaptureValueWrapper(TSource* source, const DataModel::Objects::IConstStringInfo& info,
                            TGetter getter, Core::IEventProvider* changed = nullptr,
                            Core::IConstCapture* capture = nullptr) {
    auto* wrapper =
        new DataModel::TConstStringValueWrapper<TSource>(source, getter, changed, capture);
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

template <class TStored, class TSetType = TStored, class TSource, class TGetter, class TSetter>
DataModel::ICaptureParam*
NewCaptureValueWrapper(TSource* source, const DataModel::Objects::IConstParamInfo& info,
                       TGetter getter, TSetter setter, Core::IEventProvider* changed = nullptr,
                       Core::ICapture* capture = nullptr) {
    auto* wrapper = new DataModel::TParamValueWrapper<TSource, TStored, TSetType>(
        source, getter, setter, changed, capture);
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

template <class TSource, class TGetter, class TSetter>
DataModel::ICaptureString*
NewCaptureValueWrapper(TSource* source, const DataModel::Objects::IConstStringInfo& info,
                       TGetter getter, TSetter setter, Core::IEventProvider* changed = nullptr,
                       Core::ICapture* capture = nullptr) {
    auto* wrapper =
        new DataModel::TStringValueWrapper<TSource>(source, getter, setter, changed, capture);
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

} // namespace Tovik::AppEngine
