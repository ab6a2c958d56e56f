/*
 * Moves the data of one model object to and from the system clipboard. The applicative type picks
 * one of three modes, and the mode, with the target's data type in object mode, gives the single
 * type name that provider and receiver advertise. Copying resolves the target in Link, then
 * Execute has the provider write it; pasting runs the other way through the receiver, inside a
 * load gesture. Both sides refuse to move data until SetTargetObject has supplied a target. While
 * linked, the paste action can also poll the clipboard to keep an enabled parameter current.
 */
#include "appengine/skinui/actions/ObjectClipboardActions.h"

#include "appengine/skinui/actions/ObjectContent.h"
#include "appengine/skinui/actions/ObjectFileActions.h"
#include "core/clipboard/Clipboard.h"
#include "core/runtime/DynamicObject.h"
#include "core/threads/TimerProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "gui/dnd/ClipboardFormatData.h"
#include "gui/dnd/TypeNamesIterator.h"
#include "gui/windows/MessageBoxes.h"
#include "serialization/clipboard/ObjectClipboard.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

namespace Tovik::AppEngine {

namespace {

constexpr const char* kTextType = "system::text";
constexpr const char* kFilePathType = "system::filepath";

enum class EMode { Text, FilePath, Object };

// Whatever is not one of the two system types counts as Object, the empty string included, so a
// custom type needs no registration here.
EMode ModeOf(const Core::CCharString& applicativeType) {
    if (applicativeType == kTextType)
        return EMode::Text;
    if (applicativeType == kFilePathType)
        return EMode::FilePath;
    return EMode::Object;
}

// An empty type is passed on as a null category. Otherwise the result points into the argument's
// own buffer, so the string has to outlive its use.
const char* CategoryOf(const Core::CCharString& applicativeType) {
    return applicativeType.IsEmpty() ? nullptr : static_cast<const char*>(applicativeType);
}

// The result is the prefix followed by the target's data type identifier. Without a target, or
// with one that answers none of the known data interfaces, it is the bare prefix.
Core::CCharString ObjectType(Runtime::IDynamicObject* target) {
    Core::CCharString type(GUIActions::kObjectClipboardTypePrefix);
    if (target)
        type.Append(GUIActions::GetObjectDataType(*target));
    return type;
}

// The target matters in object mode alone; the text and file path names are fixed. That is why the
// constructors can call this with null and SetTargetObject calls it again.
Core::CCharString TypeNameOf(const Core::CCharString& applicativeType,
                             Runtime::IDynamicObject* target) {
    switch (ModeOf(applicativeType)) {
    case EMode::Text:
        return Win32::GetUnicodeTextFormatName();
    case EMode::FilePath:
        return Win32::GetHDropFormatName();
    case EMode::Object:
        break;
    }
    Core::CCharString name;
    Serialization::MakeClipboardFormatName(ObjectType(target), CategoryOf(applicativeType), name);
    return name;
}

// The caller receives a raw, newly allocated iterator over a one-element list.
Containers::IConstValueIterator<const char*>* OneName(const Core::CCharString& name) {
    return new GUI::CTypeNamesIterator(std::vector<Core::CCharString>{name});
}

// A parameter's displayed text; a plain round-tripping number when it has no converter.
Core::CCharString ParameterText(const DataModel::IConstCaptureParam& parameter) {
    const double value = parameter.GetValue();
    if (const auto* converter = parameter.GetInfo().GetValueToText()) {
        char* text = nullptr;
        converter->ValueToText(value, text);
        // The converter hands over an array that must be freed with delete[]. The returned string
        // is built before this owner is destroyed, so the text is still valid while it is read.
        const std::unique_ptr<char[]> owned(text);
        return text ? text : "";
    }
    // std::to_chars writes no terminator, so the buffer starts zeroed and its last byte is
    // withheld. The output is the shortest text that reads back to the same double: 0.1 gives
    // "0.1".
    char buffer[64] = {};
    std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    return buffer;
}

// Without a converter the whole text must be one number: "0.5" is taken, while "0.5 dB" stops at
// the space and is refused, as are empty text and leading blanks. std::from_chars ignores the
// locale, matching what ParameterText writes.
bool ParseParameterText(const DataModel::IConstCaptureParam& parameter, const char* text,
                        double& value) {
    if (const auto* converter = parameter.GetInfo().GetValueToText())
        return converter->TextToValue(text, value);
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && stop != text;
}

} // namespace

// The type name is computed from m_applicativeType, which therefore has to stay declared before
// m_typeName in the class.
CObjectDataProvider::CObjectDataProvider(const char* context, const char* applicativeType)
    : m_context(context)
    , m_applicativeType(applicativeType)
    , m_typeName(TypeNameOf(m_applicativeType, nullptr)) {}

// The name is rebuilt with the target because in object mode it contains the target's data type; a
// stale name would make ProvideData turn down valid requests.
void CObjectDataProvider::SetTargetObject(Runtime::IDynamicObject* target) {
    m_target = target;
    m_typeName = TypeNameOf(m_applicativeType, target);
}

Containers::IConstValueIterator<const char*>*
CObjectDataProvider::BuildProvidedTypesIterator() const {
    return OneName(m_typeName);
}

// A null type means the caller takes whatever format this provider has; any other value must equal
// the advertised name.
bool CObjectDataProvider::ProvideData(System::IClipboard& destination, const char* type) {
    if (!m_target || (type && m_typeName != type))
        return false;
    switch (ModeOf(m_applicativeType)) {
    case EMode::Text:
        // The string interface is tried first, so an object answering both interfaces is copied as
        // its string value.
        if (auto* text = Runtime::QueryInterface<DataModel::IConstCaptureString>(*m_target))
            return Win32::SetUnicodeText(destination, text->GetValue());
        if (auto* parameter = Runtime::QueryInterface<DataModel::IConstCaptureParam>(*m_target))
            return Win32::SetUnicodeText(destination, ParameterText(*parameter));
        return false;
    case EMode::FilePath:
        if (auto* text = Runtime::QueryInterface<DataModel::IConstCaptureString>(*m_target))
            return Win32::SetHDropFilePath(destination, text->GetValue());
        return false;
    case EMode::Object:
        break;
    }
    // Declared before the clipboard object so that it is destroyed after it, and the attributes
    // stay alive for the whole copy.
    const GUIActions::CContextMetadata metadata(m_context);
    Serialization::CObjectClipboard clipboard(&destination);
    clipboard.SetMetadata(metadata.Get());
    return clipboard.CopyObject(GUIActions::CObjectContentWriter(*m_target), ObjectType(m_target),
                                CategoryOf(m_applicativeType));
}

namespace GUIActions {

CObjectDataReceiver::CObjectDataReceiver(const char* context, const char* applicativeType)
    : m_context(context)
    , m_applicativeType(applicativeType)
    , m_typeName(TypeNameOf(m_applicativeType, nullptr)) {}

void CObjectDataReceiver::SetTargetObject(Runtime::IDynamicObject* target) {
    m_target = target;
    m_typeName = TypeNameOf(m_applicativeType, target);
}

// Only the borrowed pointers are dropped. The type name keeps its last value until the next
// SetTargetObject.
void CObjectDataReceiver::Disconnect() {
    m_target = nullptr;
    m_alive = nullptr;
}

Containers::IConstValueIterator<const char*>* CObjectDataReceiver::BuildSupportedTypesIterator() {
    return OneName(m_typeName);
}

Core::CCharString CObjectDataReceiver::GetObjectType() const {
    return ObjectType(m_target);
}

// Tests for the format, not the content. Text such as "abc" is reported as receivable even for a
// numeric parameter, and ReceiveData is what then returns false.
bool CObjectDataReceiver::CanReceiveData(System::IClipboard& source) {
    switch (ModeOf(m_applicativeType)) {
    case EMode::Text:
        return Win32::HasUnicodeTextData(source);
    case EMode::FilePath:
        return Win32::HasHDropData(source);
    case EMode::Object:
        break;
    }
    Serialization::CObjectClipboard clipboard(&source);
    return clipboard.HasObject(GetObjectType(), CategoryOf(m_applicativeType));
}

bool CObjectDataReceiver::ReceiveData(System::IClipboard& source) {
    if (!m_target)
        return false;
    // Lives until the function returns, so the gesture is closed on every path below, failed reads
    // included.
    const CLoadGesture gesture(*m_target, m_alive);
    switch (ModeOf(m_applicativeType)) {
    case EMode::Text:
        return ReceiveText(source);
    case EMode::FilePath:
        return ReceiveFilePath(source);
    case EMode::Object:
        break;
    }
    return ReceiveObject(source);
}

bool CObjectDataReceiver::ReceiveText(System::IClipboard& source) {
    char* read = nullptr;
    if (!Win32::GetUnicodeText(source, read))
        return false;
    const std::unique_ptr<char[]> text(read);
    // Null text is treated as empty: a string target becomes empty, while a parameter without a
    // converter refuses it.
    const char* value = text ? text.get() : "";
    if (auto* string = Runtime::QueryInterface<DataModel::ICaptureString>(*m_target)) {
        string->SetValue(value);
        return true;
    }
    if (auto* parameter = Runtime::QueryInterface<DataModel::ICaptureParam>(*m_target)) {
        // Parsing goes into a local so that SetValue is reached only with a fully converted
        // number.
        double number = 0;
        if (!ParseParameterText(*parameter, value, number))
            return false;
        parameter->SetValue(number);
        return true;
    }
    return false;
}

bool CObjectDataReceiver::ReceiveFilePath(System::IClipboard& source) {
    char* read = nullptr;
    if (!Win32::GetHDropFilePath(source, read))
        return false;
    const std::unique_ptr<char[]> path(read);
    auto* string = Runtime::QueryInterface<DataModel::ICaptureString>(*m_target);
    // Unlike text, a null path is a failure and does not clear the string.
    if (!string || !path)
        return false;
    string->SetValue(path.get());
    return true;
}

// The metadata carries this action's own context. CObjectContentReader tries to put the previous
// state back when the read fails.
bool CObjectDataReceiver::ReceiveObject(System::IClipboard& source) {
    const CContextMetadata metadata(m_context);
    Serialization::CObjectClipboard clipboard(&source);
    clipboard.SetMetadata(metadata.Get());
    CObjectContentReader reader(*m_target);
    return clipboard.PasteObject(reader, GetObjectType(), CategoryOf(m_applicativeType));
}

// CopyObject.

CCopyObjectAction::CCopyObjectAction(const char* objectId, const char* applicativeType,
                                     const char* context)
    : m_provider(context, applicativeType)
    , m_objectId(objectId) {}

bool CCopyObjectAction::Link(IAppModelConnect& model) {
    Runtime::IDynamicObject* target = FindModelObject(model, m_objectId, GetMessageLog());
    // Set even when the lookup failed, so that a target from an earlier link is not kept.
    m_provider.SetTargetObject(target);
    return target != nullptr;
}

void CCopyObjectAction::Execute() {
    System::IClipboard* clipboard = System::GetClipboard();
    if (!clipboard)
        return;
    clipboard->Clear();
    // The null type skips the name check, so the provider writes its one format.
    m_provider.ProvideData(*clipboard, nullptr);
}

// PasteObject.

CPasteObjectAction::CPasteObjectAction(const char* objectId, const char* applicativeType,
                                       const char* context, const char* id)
    : m_receiver(context, applicativeType)
    , m_objectId(objectId)
    , m_refresh(this, &CPasteObjectAction::Refresh) {
    // An id of "paste1" gives "paste1.enabled". With a null or empty id the name stays empty and
    // Link sets up no polling.
    if (id && *id) {
        m_enabledName = id;
        m_enabledName.Append(".enabled");
    }
}

bool CPasteObjectAction::Link(IAppModelConnect& model) {
    Runtime::IDynamicObject* target = FindModelObject(model, m_objectId, GetMessageLog());
    m_receiver.SetTargetObject(target);
    auto* alive =
        model.GetTypedObject<DataModel::ICaptureParam>("alive", GetMessageLog(), "object");
    m_receiver.SetAliveParameter(alive);
    m_timers = model.GetTimerProvider();
    m_enabled = nullptr;
    // The enabled parameter is optional: it is looked up without the message log, and its absence
    // does not make Link fail.
    if (!m_enabledName.IsEmpty())
        if (Runtime::IDynamicObject* enabled = model.GetObject(m_enabledName))
            m_enabled = Runtime::QueryInterface<DataModel::ICaptureParam>(*enabled);
    if (m_enabled) {
        if (m_timers)
            m_timers->AddTimer(500, &m_refresh);
        // Runs the first check without waiting for a timer tick. The target must already be set,
        // because the object type being looked for is derived from it.
        Refresh();
    }
    return target && alive;
}

void CPasteObjectAction::Unlink() {
    // Mirrors the condition under which Link added the timer, and must come before the two
    // pointers it tests are cleared.
    if (m_enabled && m_timers)
        m_timers->RemoveTimer(&m_refresh, false);
    m_receiver.Disconnect();
    m_enabled = nullptr;
    m_timers = nullptr;
}

void CPasteObjectAction::Refresh() {
    System::IClipboard* clipboard = System::GetClipboard();
    if (!m_enabled || !clipboard)
        return;
    const int sequence = clipboard->GetSequenceNumber();
    if (sequence == m_lastSequence)
        return;
    // Stored before the check, so each clipboard change is examined once: after 41, further ticks
    // at 41 return early and 42 triggers a new look.
    m_lastSequence = sequence;
    // A gesture under way (a user's) is joined, not ended, and not opened a second time.
    const bool ownGesture = !m_enabled->IsCapturing();
    if (ownGesture)
        m_enabled->BeginCapture();
    m_enabled->SetValue(m_receiver.CanReceiveData(*clipboard) ? 1 : 0);
    if (ownGesture)
        m_enabled->EndCapture();
}

void CPasteObjectAction::Execute() {
    System::IClipboard* clipboard = System::GetClipboard();
    // A missing clipboard and data that cannot be taken lead to the same message.
    if (!clipboard || !m_receiver.ReceiveData(*clipboard))
        GUI::ShowErrorMessage(nullptr, "Could not paste data from clipboard.", "Paste Error");
}

ICustomAction*
CCopyObjectActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return new CCopyObjectAction(attributes.GetAttribute("object_id"),
                                 attributes.GetAttribute("applicative_type"),
                                 attributes.GetAttribute("copy_context"));
}

ICustomAction*
CPasteObjectActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return new CPasteObjectAction(
        attributes.GetAttribute("object_id"), attributes.GetAttribute("applicative_type"),
        attributes.GetAttribute("paste_context"), attributes.GetAttribute("id"));
}

} // namespace GUIActions

} // namespace Tovik::AppEngine
