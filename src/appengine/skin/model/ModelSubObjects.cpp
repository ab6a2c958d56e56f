// The sub-objects a skin model publishes next to each object: its descriptions, description
// values, text, length, capture state and controls, reset action, change event and metadata.

#include "appengine/skin/model/EventConnectors.h"
#include "appengine/skin/model/ModelImport.h"
#include "appengine/skin/model/ResetCommand.h"
#include "appengine/skin/model/SkinModel.h"
#include "appengine/skin/model/SubObjectWrappers.h"
#include "core/Ownership.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/links/CaptureParamToStringLink.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/SurfaceInfo.h"
#include "datamodel/wrappers/ModelPropertyWrappers.h"

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

using DataModel::IConstCaptureParam;
using DataModel::IConstCaptureString;
using DataModel::IConstObjectInfo;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CStringInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IParamInfo;

namespace {

using Kind = CSkinModel::ObjectKind;

constexpr const char* kReset = "Reset";
constexpr const char* kResetComment = "Reset To Default Value";
// The negative of this value is the lowest finite double, so the pair -kLargest .. kLargest spans
// the whole finite range. numeric_limits::min() would not do for the lower end, as it is the
// smallest positive normal number.
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr int kBooleanType = 0;
constexpr int kContinuousType = 2;

// Decides whether an object gets capture commands and a reset action. A kind that is not listed
// falls to the default and counts as read-only, so a new writable kind has to be added here.
bool IsWritable(Kind kind) {
    switch (kind) {
    case Kind::kParam:
    case Kind::kEditableParam:
    case Kind::kCurve:
    case Kind::kString:
    case Kind::kSurface:
    case Kind::kProperty:
    case Kind::kGroup:
        return true;
    default:
        return false;
    }
}

// Works by exclusion, the opposite of IsWritable: a kind added later counts as having a value. It
// must then offer a value-changed event provider, or PublishSubObjects reports failure wherever
// the filter wants that event.
bool HasValue(Kind kind) {
    return kind != Kind::kAction && kind != Kind::kCollection && kind != Kind::kConstCollection;
}

bool IsParam(Kind kind) {
    return kind == Kind::kParam || kind == Kind::kEditableParam || kind == Kind::kConstParam;
}

bool IsString(Kind kind) {
    return kind == Kind::kString || kind == Kind::kConstString;
}

std::string Suffixed(const char* name, const char* suffix) {
    return std::string(name) + suffix;
}

// Makes the owner of a wrapper (deleting it when the model clears its objects).
template <class T>
Core::IDestroy* Owner(T* object) {
    // The adapter gives unrelated wrapper types the one interface, IDestroy, that PublishMember
    // and AddOwnedObject accept.
    return new CoreUtilities::TDestroyAdapter<T>(object);
}

// A read-only boolean parameter: 0 .. 1, default 0.
void MakeBoolean(CParamInfo& info, const std::string& name) {
    info.SetType(kBooleanType);
    info.SetMax(1.0);
    info.SetMin(0.0);
    info.SetDefault(0.0);
    info.SetName(name.c_str());
}

// The gesture state of an object, refreshed at both ends of a gesture. The event union is built
// before the wrapper that signals with it.
struct CCaptureEvents {
    explicit CCaptureEvents(Core::IConstCapture& capture)
        : events(capture.GetBeginCaptureEvent(), capture.GetEndCaptureEvent()) {}
    CoreUtilities::CEventProviderMux events;
};

// Bases are built in the order of this list and destroyed in reverse, so the event union exists
// before the wrapper receives its address and outlives it. Swapping the two bases would break
// that, whatever the order of the constructor's initializers.
class CCapturingParam : private CCaptureEvents, public DataModel::CCapturingPropertyWrapper {
public:
    explicit CCapturingParam(Core::IConstCapture& capture)
        : CCaptureEvents(capture)
        , DataModel::CCapturingPropertyWrapper(&capture, &Core::IConstCapture::IsCapturing,
                                               &events) {}
};

// The length of a string's value, refreshed by the string's value-changed event.
class CStringLengthParam : private CStringLength, public CStringLengthValue {
public:
    // The getter base is listed first and is therefore complete when its address goes to the value
    // base as this. The string is held by pointer and has to outlive this object.
    explicit CStringLengthParam(IConstCaptureString& string)
        : CStringLength(&string)
        , CStringLengthValue(this, &CStringLength::GetLength, &string.GetValueChangedEvent()) {}
};

// A description value: read through the getter each time, refreshed by the description's
// info-changed event; the copy of the description it carries is named after the described
// object.
template <class TWrapper, class... TArguments>
TWrapper* MakeDescriptionValue(const IConstObjectInfo& described, TArguments... arguments) {
    // The event goes last, after whatever the wrapper's constructor needs. TWrapper cannot be
    // deduced and is named at the call. The caller holds a raw pointer until it hands the wrapper
    // to PublishMember through Owner.
    return new TWrapper(arguments..., &described.GetInfoChangedEvent());
}

} // namespace

void CSkinModel::AddInterfaceHolder(Runtime::CDynamicObject& object, const IConstParamInfo* info,
                                    bool owned) {
    // The interface is filed under its type GUID. The cast is needed because the ownership holder
    // takes a pointer to non-const; with owned false the holder merely refers to the description.
    object.AddInterface(
        new Core::TOwnership<IConstParamInfo>(const_cast<IConstParamInfo*>(info), owned),
        Runtime::TTypeInfoTraits<IConstParamInfo>::GUID);
}

void CSkinModel::AddInterfaceHolder(Runtime::CDynamicObject& object, Core::IEventProvider* event,
                                    bool owned) {
    object.AddInterface(new Core::TOwnership<Core::IEventProvider>(event, owned),
                        Runtime::TTypeInfoTraits<Core::IEventProvider>::GUID);
}

// The test is made on the full name with its suffix, so a filter can expose "gain.min" and refuse
// "gain.max". Without a filter everything is exposed.
bool CSkinModel::IsWanted(const std::string& fullName, Filter* filter) const {
    return !filter || filter->IsExposed(fullName.c_str());
}

// The object must not be null. Each step asks it for the interface it needs and is passed over
// when that is missing. The exception is the value-changed event: a missing provider makes the
// result false if the filter wants the name. A failure in the descriptions ends the method at
// once, before any other sub-object is tried.
bool CSkinModel::PublishSubObjects(const char* name, ObjectKind kind,
                                   Runtime::IDynamicObject* object, Filter* filter) {
    if (!PublishDescriptions(name, kind, *object, filter))
        return false;
    // Every later step runs even after one failed; the result tells whether all succeeded.
    bool result = true;
    if (IsParam(kind)) {
        // The &= evaluates its right side even when result is already false; a && here would skip
        // the remaining steps after the first failure.
        result &= PublishParamMembers(name, *object, kind == Kind::kEditableParam, filter);
    } else if (IsString(kind)) {
        if (auto* string = Runtime::QueryInterface<IConstCaptureString>(*object))
            result &= PublishStringMembers(name, *string, filter);
    } else if (kind == Kind::kAction) {
        if (auto* action = Runtime::QueryInterface<DataModel::Objects::IConstAction>(*object))
            result &= PublishActionMembers(name, *action, filter);
    }
    if (HasValue(kind)) {
        if (auto* capture = Runtime::QueryInterface<Core::IConstCapture>(*object))
            result &= PublishCapturing(name, *capture, filter);
    }
    if (HasValue(kind)) {
        if (auto* info = Runtime::QueryInterface<IConstObjectInfo>(*object)) {
            // Descriptions hand out their metadata factory as const; creating items leaves the
            // set as it is.
            result &= ExposeMetadata(
                name, const_cast<Runtime::IClonableNamedObjectsFactory*>(info->GetObjectsFactory()),
                filter);
        }
    }
    if (IsWritable(kind)) {
        if (auto* capture = Runtime::QueryInterface<Core::ICapture>(*object)) {
            // The command binds the object to the member function to call and passes to
            // AddCommandAction, which disposes of it if the filter refuses the name. The null
            // argument leaves the action without a comment.
            result &= AddCommandAction(
                name, ".BeginCapture",
                new Core::TCommand<Core::ICapture>(capture, &Core::ICapture::BeginCapture),
                "Begin Capture", nullptr, filter);
            result &= AddCommandAction(
                name, ".EndCapture",
                new Core::TCommand<Core::ICapture>(capture, &Core::ICapture::EndCapture),
                "End Capture", nullptr, filter);
        }
        // Tried for writable kinds even when the object offers no ICapture; whether there is
        // something to reset is left to CreateResetCommand.
        result &= AddResetAction(name, *object, filter);
    }
    if (HasValue(kind)) {
        result &= AddValueChangedEvent(
            name, Runtime::QueryInterface<Core::IValueChangedEventProvider>(*object), filter);
    }
    return result;
}

// A parameter "gain" yields "gain.info"; a curve "c" yields "c.x_info" and "c.y_info", and a
// surface adds "z_info". For other kinds the table stays empty, nothing is published and the
// result is true.
bool CSkinModel::PublishDescriptions(const char* name, ObjectKind kind,
                                     Runtime::IDynamicObject& object, Filter* filter) {
    // In axis order; the first that cannot be entered stops the others.
    const IConstParamInfo* descriptions[3] = {};
    const char* suffixes[3] = {".info", nullptr, nullptr};
    if (IsParam(kind)) {
        if (auto* param = Runtime::QueryInterface<IConstCaptureParam>(object))
            descriptions[0] = &param->GetInfo();
    } else if (kind == Kind::kCurve || kind == Kind::kConstCurve) {
        if (auto* curve = Runtime::QueryInterface<DataModel::IConstCaptureCurve>(object)) {
            descriptions[0] = &curve->GetInfo().GetXInfo();
            descriptions[1] = &curve->GetInfo().GetYInfo();
        }
        suffixes[0] = ".x_info";
        suffixes[1] = ".y_info";
    } else if (kind == Kind::kSurface || kind == Kind::kConstSurface) {
        if (auto* surface = Runtime::QueryInterface<DataModel::IConstCaptureSurface>(object)) {
            descriptions[0] = &surface->GetInfo().GetXInfo();
            descriptions[1] = &surface->GetInfo().GetYInfo();
            descriptions[2] = &surface->GetInfo().GetZInfo();
        }
        suffixes[0] = ".x_info";
        suffixes[1] = ".y_info";
        suffixes[2] = ".z_info";
    }
    // The loop ends at the first null description. The branches above fill suffixes for at least
    // as many axes as descriptions, so a null suffix does not reach Suffixed, where building a
    // string from it would be undefined.
    for (int axis = 0; axis < 3 && descriptions[axis]; ++axis) {
        const std::string fullName = Suffixed(name, suffixes[axis]);
        // A refused axis is passed over without ending the loop, so "y_info" can be published
        // without "x_info".
        if (!IsWanted(fullName, filter))
            continue;
        auto* holder = new Runtime::CDynamicObject(1);
        // The description is a part of the object being published, so the holder must not own it.
        AddInterfaceHolder(*holder, descriptions[axis], false);
        if (!m_objects.AddObject(fullName.c_str(), holder, true))
            return false;
    }
    return true;
}

// Takes over owner on both paths: it is deleted if the name cannot be entered and handed to the
// model otherwise. Callers must therefore not touch or delete the wrapper after a failure. When
// just the event fails, the result is false but the member stays published and owned.
bool CSkinModel::PublishMember(const std::string& fullName, Runtime::CDynamicObject* exposure,
                               Core::IDestroy* owner, Core::IValueChangedEventProvider* value,
                               Filter* filter) {
    if (!m_objects.AddObject(fullName.c_str(), exposure, true)) {
        delete owner;
        return false;
    }
    AddOwnedObject(owner);
    // The member is an object with a value too, so it gets an event of its own: "gain.min" is
    // followed by "gain.min.value_changed".
    return AddValueChangedEvent(fullName.c_str(), value, filter);
}

template <class TWrapper>
bool CSkinModel::PublishConstParamMember(const std::string& fullName, TWrapper* wrapper,
                                         Filter* filter) {
    // The one wrapper plays three parts here: the value that is exposed, the object to be owned,
    // and the provider of its own change event. That is why the concrete type is a template
    // parameter.
    return PublishMember(fullName, m_wrapper.CreateConstParamObject(wrapper, false, 0),
                         Owner(wrapper), wrapper, filter);
}

// Publishes the bounds, unit, name and text of a parameter. An object without the parameter
// interface is not a failure. The members become writable if an editable description is found, and
// read-only otherwise, even when editable is true.
bool CSkinModel::PublishParamMembers(const char* name, Runtime::IDynamicObject& object,
                                     bool editable, Filter* filter) {
    auto* param = Runtime::QueryInterface<IConstCaptureParam>(object);
    if (!param)
        return true;
    const IConstParamInfo& info = param->GetInfo();
    // The name may be null, and a std::string must not be built from a null pointer. The copy
    // serves as the prefix of the members' display names.
    const std::string describedName = info.GetName() ? info.GetName() : "";
    // A parameter published as editable is a concrete parameter, whose description may change.
    IParamInfo* editableInfo = nullptr;
    if (editable) {
        // A dynamic_cast of a null pointer gives null, so a failed query and a parameter of
        // another class end the same way: editableInfo stays null and the read-only wrappers are
        // used.
        if (auto* concrete = dynamic_cast<DataModel::Objects::CCaptureParam*>(
                Runtime::QueryInterface<DataModel::ICaptureParam>(object)))
            editableInfo = &concrete->m_info;
    }
    bool result = true;

    // Default, minimum and maximum.
    struct Bound {
        const char* suffix;
        const char* word;
        double (IConstParamInfo::*get)() const;
        void (IParamInfo::*set)(double);
    };
    // Getter and setter are kept as member pointers so that one loop serves the three bounds. For
    // a parameter "gain" described as "Gain", the first row gives "gain.default" with the display
    // name "Gain Default".
    const Bound bounds[] = {
        {".default", " Default", &IConstParamInfo::GetDefault, &IParamInfo::SetDefault},
        {".min", " Min", &IConstParamInfo::GetMin, &IParamInfo::SetMin},
        {".max", " Max", &IConstParamInfo::GetMax, &IParamInfo::SetMax},
    };
    for (const Bound& bound : bounds) {
        const std::string fullName = Suffixed(name, bound.suffix);
        if (!IsWanted(fullName, filter))
            continue;
        // Read once, to fill in the wrapper's own description below; the wrapper itself goes back
        // to the getter for its value.
        const double value = (info.*bound.get)();
        const std::string displayName = describedName + bound.word;
        if (editableInfo) {
            auto* wrapper = MakeDescriptionValue<CEditableParamInfoValue>(info, editableInfo,
                                                                          bound.get, bound.set);
            CParamInfo& description = wrapper->GetEditableInfo();
            // The copy has to come first, because Set would overwrite the range, default and name
            // given after it. The range is then opened fully, so that a bound can be moved past
            // its present limits: the minimum of a 0 .. 10 parameter can be set to -50.
            description.Set(info);
            description.SetMax(kLargest);
            description.SetMin(-kLargest);
            description.SetDefault(value);
            description.SetName(displayName.c_str());
            result &= PublishMember(fullName, m_wrapper.CreateParamObject(wrapper, false, 0),
                                    Owner(wrapper), wrapper, filter);
        } else {
            // The wrapper takes a pointer to non-const, hence the cast. It is given a const getter
            // and no setter, so it has no means to change the description through these arguments.
            auto* wrapper = MakeDescriptionValue<CParamInfoValue>(
                info, const_cast<IConstParamInfo*>(&info), bound.get);
            CParamInfo& description = wrapper->GetEditableInfo();
            // For a parameter with range 0 .. 10 and default 5, ".default" keeps this copied range
            // and default. ".min" becomes 0 .. 0 with default 0, and ".max" becomes 10 .. 10 with
            // default 10.
            description.Set(info);
            // The minimum and maximum are pinned at the value they report.
            if (bound.get == &IConstParamInfo::GetMin) {
                description.SetMax(value);
                description.SetDefault(value);
            } else if (bound.get == &IConstParamInfo::GetMax) {
                description.SetMin(value);
                description.SetDefault(value);
            }
            description.SetName(displayName.c_str());
            result &= PublishConstParamMember(fullName, wrapper, filter);
        }
    }

    // Unit and name.
    const std::string unitName = Suffixed(name, ".unit");
    if (IsWanted(unitName, filter)) {
        const std::string displayName = describedName + " Unit";
        if (editableInfo) {
            // Makes the same choice as for the bounds: with an editable description the unit can
            // be written through SetUnit. A string has no range to adjust, so default and name are
            // the fields set.
            auto* wrapper = MakeDescriptionValue<CEditableParamUnitValue>(
                info, editableInfo, &IConstParamInfo::GetUnit, &IParamInfo::SetUnit);
            wrapper->GetEditableInfo().SetDefault(info.GetUnit());
            wrapper->GetEditableInfo().SetName(displayName.c_str());
            result &= PublishMember(unitName, m_wrapper.CreateStringObject(wrapper, false, 0),
                                    Owner(wrapper), wrapper, filter);
        } else {
            auto* wrapper = MakeDescriptionValue<CParamUnitValue>(
                info, const_cast<IConstParamInfo*>(&info), &IConstParamInfo::GetUnit);
            wrapper->GetEditableInfo().SetDefault(info.GetUnit());
            wrapper->GetEditableInfo().SetName(displayName.c_str());
            result &= PublishMember(unitName, m_wrapper.CreateConstStringObject(wrapper, false, 0),
                                    Owner(wrapper), wrapper, filter);
        }
    }
    // A null editableInfo remains null when converted to the base interface, so the name is
    // writable exactly when the bounds and unit are.
    result &= PublishNameMember(name, info, editableInfo, filter);
    result &= PublishTextValue(name, *param, filter);
    return result;
}

// Shared by parameters and actions. Actions pass a null editableInfo and so get a read-only name.
// The value is the described object's name, while the display name adds " Name" to it, as in "Gain
// Name".
bool CSkinModel::PublishNameMember(const char* name, const IConstObjectInfo& info,
                                   DataModel::IObjectInfo* editableInfo, Filter* filter) {
    const std::string fullName = Suffixed(name, ".name");
    if (!IsWanted(fullName, filter))
        return true;
    const std::string displayName = std::string(info.GetName() ? info.GetName() : "") + " Name";
    if (editableInfo) {
        auto* wrapper = MakeDescriptionValue<CEditableObjectNameValue>(
            info, editableInfo, &IConstObjectInfo::GetName, &DataModel::IObjectInfo::SetName);
        wrapper->GetEditableInfo().SetDefault(info.GetName());
        wrapper->GetEditableInfo().SetName(displayName.c_str());
        return PublishMember(fullName, m_wrapper.CreateStringObject(wrapper, false, 0),
                             Owner(wrapper), wrapper, filter);
    }
    auto* wrapper = MakeDescriptionValue<CObjectNameValue>(
        info, const_cast<IConstObjectInfo*>(&info), &IConstObjectInfo::GetName);
    wrapper->GetEditableInfo().SetDefault(info.GetName());
    wrapper->GetEditableInfo().SetName(displayName.c_str());
    return PublishMember(fullName, m_wrapper.CreateConstStringObject(wrapper, false, 0),
                         Owner(wrapper), wrapper, filter);
}

bool CSkinModel::PublishTextValue(const char* name, IConstCaptureParam& param, Filter* filter) {
    const std::string fullName = Suffixed(name, ".text_value");
    if (!IsWanted(fullName, filter))
        return true;
    auto* text = new DataModel::Objects::CCaptureString();
    const char* describedName = param.GetInfo().GetName();
    text->m_info.SetName((std::string(describedName ? describedName : "") + " Value").c_str());
    // Owned from here on, whatever happens to its publication.
    const bool result = AddConstString(fullName.c_str(), text, filter, true);
    // The link below writes to text, so it is made only if the object now found under this name is
    // that very string. A name that is missing or belongs to another object ends the method with
    // false and no link.
    Runtime::IDynamicObject* entered = m_objects.GetObject(fullName.c_str());
    if (!entered || Runtime::QueryInterface<IConstCaptureString>(*entered) != text)
        return false;
    // Follows the parameter while the model is enabled.
    auto* link = new DataModel::Objects::CCaptureParamToStringLink(&param, text);
    // The converter gets its content before the link is enabled, so that the link does not start
    // working with a different one.
    link->m_converter.SetContent("{text_value}");
    link->SetEnabled(true);
    AddPausableObject(link, true);
    // May still be false although the string was entered and linked; the caller folds it into its
    // own result.
    return result;
}

// Both members are read-only, also for a string that can itself be written. Each is filtered on
// its own, and a failure of the length does not keep the default from being tried.
bool CSkinModel::PublishStringMembers(const char* name, IConstCaptureString& string,
                                      Filter* filter) {
    bool result = true;
    const char* described = string.GetInfo().GetName();
    const std::string describedName = described ? described : "";
    const std::string lengthName = Suffixed(name, ".length");
    if (IsWanted(lengthName, filter)) {
        auto* length = new CStringLengthParam(string);
        CParamInfo& description = length->GetEditableInfo();
        // There is no parameter description to copy here, so type, range, default and name are all
        // set by hand.
        description.SetType(kContinuousType);
        description.SetMax(1e16);
        description.SetMin(0.0);
        description.SetDefault(0.0);
        description.SetName((describedName + " Length").c_str());
        result &= PublishConstParamMember(lengthName, length, filter);
    }
    const std::string defaultName = Suffixed(name, ".default");
    if (IsWanted(defaultName, filter)) {
        const DataModel::Objects::IConstStringInfo& info = string.GetInfo();
        auto* wrapper = MakeDescriptionValue<CStringDefaultValue>(
            info, const_cast<DataModel::Objects::IConstStringInfo*>(&info),
            &DataModel::Objects::IConstStringInfo::GetDefault);
        // The published value is the string's default, and its own default is set to the same
        // text, taken at publication.
        wrapper->GetEditableInfo().SetDefault(info.GetDefault());
        wrapper->GetEditableInfo().SetName((describedName + " Default").c_str());
        result &= PublishMember(defaultName, m_wrapper.CreateConstStringObject(wrapper, false, 0),
                                Owner(wrapper), wrapper, filter);
    }
    return result;
}

bool CSkinModel::PublishCapturing(const char* name, Core::IConstCapture& capture, Filter* filter) {
    const std::string fullName = Suffixed(name, ".capturing");
    if (!IsWanted(fullName, filter))
        return true;
    auto* capturing = new CCapturingParam(capture);
    // The display name is built from the model name, not from the description: an object "gain"
    // gives "gain Capturing".
    MakeBoolean(capturing->GetEditableInfo(), Suffixed(name, " Capturing"));
    return PublishConstParamMember(fullName, capturing, filter);
}

// An action has no value in the sense of HasValue, so its running state and its name are what it
// publishes beside the command itself.
bool CSkinModel::PublishActionMembers(const char* name, DataModel::Objects::IConstAction& action,
                                      Filter* filter) {
    bool result = true;
    const IConstObjectInfo& info = action.GetInfo();
    const std::string runningName = Suffixed(name, ".running");
    if (IsWanted(runningName, filter)) {
        auto* running =
            new CActionRunningValue(&action, &DataModel::Objects::IConstAction::IsExecuting,
                                    &action.GetExecutingChangedEvent());
        CParamInfo& description = running->GetEditableInfo();
        MakeBoolean(description, std::string(info.GetName() ? info.GetName() : "") + " Running");
        // Applied after MakeBoolean has set the range 0 .. 1; there is one text for each of the
        // two states.
        description.SetValueToText(new DataModel::Objects::CEnumToText("stopped;running"), true);
        result &= PublishConstParamMember(runningName, running, filter);
    }
    result &= PublishNameMember(name, info, nullptr, filter);
    return result;
}

namespace {

// A metadata item published by the model: given back to its factory when the model clears.
template <class I>
class TMetadataItemOwner : public Core::IDestroy {
public:
    explicit TMetadataItemOwner(Serialization::TMetadataItem<I>&& item)
        : m_item(std::move(item)) {}

private:
    // Held by value, so destroying the owner destroys the item and the class needs no destructor
    // of its own.
    Serialization::TMetadataItem<I> m_item;
};

} // namespace

// The return value tells whether the factory made an item of type I, not whether it was published.
// The outcome of publishing goes to result, which is left untouched when no item was made. The
// caller can thus chain the kinds with ||, and a failed publication does not lead to a second try
// as another kind.
template <class I>
bool CSkinModel::ExposeMetadataItem(const char* fullName, Runtime::INamedObjectsFactory* metadata,
                                    const char* itemName,
                                    bool (CSkinModel::*add)(const char*, I*, Filter*, bool),
                                    Filter* filter, bool& result) {
    // Made for the model's thread: a value changed elsewhere notifies the model's listeners
    // there, as every other object of the model does (a worker model's included).
    Serialization::TMetadataItem<I> item(
        metadata, static_cast<I*>(CreateClientMetadataItem(
                      *metadata, itemName, Runtime::TTypeInfoTraits<I>::GUID, m_invoker)));
    if (!item)
        return false;
    // Fetched before the move below, which empties item. The pointer stays good because the owner
    // now holds the object.
    I* object = item.Get();
    // Owned before it is published, so that it goes after the sub-objects that read it.
    AddOwnedObject(new TMetadataItemOwner<I>(std::move(item)));
    // The last argument is false because the owner above already has the item; passing true would
    // give it two owners. If publishing fails, the item stays with that owner until the model
    // clears.
    result = (this->*add)(fullName, object, filter, false);
    return true;
}

bool CSkinModel::ExposeMetadata(const char* name, Runtime::INamedObjectsFactory* metadata,
                                Filter* filter) {
    if (!metadata)
        return true;
    // Names first: publishing may create items, which must not disturb the walk.
    std::vector<std::string> items;
    {
        std::unique_ptr<Containers::IConstValueIterator<const char*>> it(
            metadata->CreateNamesIterator());
        // The iterator may be null: First is then skipped, and the loop test fails before it is
        // dereferenced. Names are copied into strings, as they are used after the iterator is
        // gone.
        for (it ? it->First() : void(); it && !it->IsEnd(); it->Next())
            items.emplace_back(it->GetValue() ? it->GetValue() : "");
    }
    bool result = true;
    for (const std::string& item : items) {
        // The item "color" of an object "gain" appears as "gain.meta.color".
        const std::string fullName = Suffixed(name, ".meta.") + item;
        if (!IsWanted(fullName, filter))
            continue;
        const char* full = fullName.c_str();
        const char* itemName = item.c_str();
        // Starts as true so that an item of no known kind does not count as a failure. In the
        // chain below each writable interface stands before its const counterpart, so an item that
        // offers both is published as writable; reversing a pair would make such items read-only.
        bool added = true;
        // The first kind the factory makes decides; an item of no kind is left out.
        ExposeMetadataItem<DataModel::ICaptureParam>(full, metadata, itemName,
                                                     &CSkinModel::AddParam, filter, added) ||
            ExposeMetadataItem<DataModel::IConstCaptureParam>(
                full, metadata, itemName, &CSkinModel::AddConstParam, filter, added) ||
            ExposeMetadataItem<DataModel::ICaptureString>(full, metadata, itemName,
                                                          &CSkinModel::AddString, filter, added) ||
            ExposeMetadataItem<DataModel::IConstCaptureString>(
                full, metadata, itemName, &CSkinModel::AddConstString, filter, added) ||
            ExposeMetadataItem<DataModel::ICaptureCurve>(full, metadata, itemName,
                                                         &CSkinModel::AddCurve, filter, added) ||
            ExposeMetadataItem<DataModel::IConstCaptureCurve>(
                full, metadata, itemName, &CSkinModel::AddConstCurve, filter, added) ||
            ExposeMetadataItem<DataModel::ICaptureSurface>(
                full, metadata, itemName, &CSkinModel::AddSurface, filter, added) ||
            ExposeMetadataItem<DataModel::IConstCaptureSurface>(
                full, metadata, itemName, &CSkinModel::AddConstSurface, filter, added) ||
            ExposeMetadataItem<DataModel::ICaptureCustomProperty>(
                full, metadata, itemName, &CSkinModel::AddProperty, filter, added) ||
            ExposeMetadataItem<DataModel::IConstCaptureCustomProperty>(
                full, metadata, itemName, &CSkinModel::AddConstProperty, filter, added);
        result &= added;
    }
    return result;
}

// Owns command from the call on: it is deleted if the name is refused, and otherwise handed to the
// action. The callers need no clean-up in any case.
bool CSkinModel::AddCommandAction(const char* name, const char* suffix, Core::ICommand* command,
                                  const char* caption, const char* comment, Filter* filter) {
    const std::string fullName = Suffixed(name, suffix);
    if (!IsWanted(fullName, filter)) {
        delete command;
        return true;
    }
    auto* action = new DataModel::Objects::CAction(command, true);
    action->GetActionInfo().SetName(caption);
    if (comment)
        action->GetActionInfo().SetComment(comment);
    if (!m_objects.AddObject(fullName.c_str(), m_wrapper.CreateActionObject(action, false, 0),
                             true)) {
        // The model has not taken the action over yet, so it is freed here; AddOwnedObject is
        // reached only after the name was entered.
        delete action;
        return false;
    }
    AddOwnedObject(Owner(action));
    return true;
}

bool CSkinModel::AddResetAction(const char* name, Runtime::IDynamicObject& object, Filter* filter) {
    // Tested here although AddCommandAction tests the same name again, so that no reset command is
    // created for a name that is not wanted.
    if (!IsWanted(Suffixed(name, ".ResetValue"), filter))
        return true;
    Core::ICommand* reset = CreateResetCommand(object);
    // A null command means that there is no reset to offer for this object, which counts as
    // success.
    return !reset || AddCommandAction(name, ".ResetValue", reset, kReset, kResetComment, filter);
}

// Serves both the objects themselves and the members published beside them. The filter comes
// first: a missing provider is a failure only if the event is wanted.
bool CSkinModel::AddValueChangedEvent(const char* name, Core::IValueChangedEventProvider* object,
                                      Filter* filter) {
    const std::string fullName = Suffixed(name, ".value_changed");
    if (!IsWanted(fullName, filter))
        return true;
    // The event belongs to the object that provides it, so it is entered as not owned.
    return object && AddEvent(fullName.c_str(), &object->GetValueChangedEvent(), filter, false);
}

} // namespace Tovik::AppEngine
