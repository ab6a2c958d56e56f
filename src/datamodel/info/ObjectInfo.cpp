/*
 * Stores an object's name, comment and optional factory of sub-objects, and tells listeners when
 * they change. The public setters store first and call NotifyInfoChanged last, so a listener reads
 * the finished state. The protected copy helpers stay silent, which lets a derived class combine
 * them with its own fields and notify once for the whole copy. The getters turn a null text into
 * an empty string.
 */
#include "datamodel/info/ObjectInfo.h"

#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/StringUtils.h"

namespace Tovik::DataModel {

namespace {

// The result is a new object that the caller must own, which is why the call sites hand it to
// m_factory with the owned flag set.
const Runtime::IClonableNamedObjectsFactory*
CloneFactory(const Runtime::IClonableNamedObjectsFactory* factory) {
    return factory ? factory->Clone() : nullptr;
}

const char* TextOrEmpty(const char* text) {
    return text ? text : "";
}

} // namespace

CObjectInfo::CObjectInfo(const char* name, const char* comment,
                         const Runtime::IClonableNamedObjectsFactory* factory)
    : m_name(Core::StringUtils::Duplicate(name))
    , m_comment(Core::StringUtils::Duplicate(comment))
    , m_factory(CloneFactory(factory), true) {}

// Reads the source's text members directly, because its getters would turn a null text into an
// empty one. The event is not copied, so listeners of the source do not hear changes of the copy.
CObjectInfo::CObjectInfo(const CObjectInfo& other)
    : IConstObjectInfo()
    , IObjectInfo()
    , m_name(Core::StringUtils::Duplicate(other.m_name))
    , m_comment(Core::StringUtils::Duplicate(other.m_comment))
    , m_factory(CloneFactory(other.GetObjectsFactory()), true) {}

CObjectInfo::CObjectInfo(const IConstObjectInfo& other)
    : m_name(Core::StringUtils::Duplicate(TextOrEmpty(other.GetName())))
    , m_comment(Core::StringUtils::Duplicate(TextOrEmpty(other.GetComment())))
    , m_factory(CloneFactory(other.GetObjectsFactory()), true) {}

CObjectInfo& CObjectInfo::operator=(const CObjectInfo& other) {
    return Assign(other);
}

// Only the texts are deleted by hand; m_factory deletes its factory itself if it owns one.
CObjectInfo::~CObjectInfo() {
    delete[] m_name;
    delete[] m_comment;
}

void CObjectInfo::CopyNameAndComment(const IConstObjectInfo& other) {
    CopyNameAndCommentOnly(other);
    NotifyInfoChanged();
}

CObjectInfo& CObjectInfo::Assign(const CObjectInfo& other) {
    // Set is virtual, so an override in a derived class takes part in the assignment; the
    // notification comes from Set as well.
    static_cast<IObjectInfo&>(*this).Set(static_cast<const IConstObjectInfo&>(other));
    return *this;
}

// Both sides are compared with null read as empty, so an absent comment equals an empty one.
bool CObjectInfo::IsEqual(const IConstObjectInfo& other) const {
    return Core::StringUtils::AreEqual(GetName(), TextOrEmpty(other.GetName())) &&
           Core::StringUtils::AreEqual(GetComment(), TextOrEmpty(other.GetComment()));
}

const char* CObjectInfo::GetName() const {
    return TextOrEmpty(m_name);
}

const char* CObjectInfo::GetComment() const {
    return TextOrEmpty(m_comment);
}

const Runtime::IClonableNamedObjectsFactory* CObjectInfo::GetObjectsFactory() const {
    return m_factory.Get();
}

// The event member is mutable, so a listener can subscribe through a const description.
Core::IEventProvider& CObjectInfo::GetInfoChangedEvent() const {
    return m_infoChanged;
}

void CObjectInfo::SetName(const char* name) {
    Core::StringUtils::AssignCopy(m_name, name);
    NotifyInfoChanged();
}

void CObjectInfo::SetComment(const char* comment) {
    Core::StringUtils::AssignCopy(m_comment, comment);
    NotifyInfoChanged();
}

void CObjectInfo::SetObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory) {
    CopyObjectsFactory(factory);
    NotifyInfoChanged();
}

void CObjectInfo::Set(const IConstObjectInfo& other) {
    CopyObjectInfo(other);
    NotifyInfoChanged();
}

void CObjectInfo::AttachObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory,
                                       bool owned) {
    m_factory.Set(factory, owned);
    NotifyInfoChanged();
}

void CObjectInfo::CopyObjectInfo(const IConstObjectInfo& other) {
    CopyNameAndCommentOnly(other);
    CopyObjectsFactory(other.GetObjectsFactory());
}

void CObjectInfo::CopyNameAndCommentOnly(const IConstObjectInfo& other) {
    Core::StringUtils::AssignCopy(m_name, other.GetName());
    Core::StringUtils::AssignCopy(m_comment, other.GetComment());
}

void CObjectInfo::CopyObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory) {
    // Cloned before the held factory goes, so a description may copy its own factory.
    m_factory.Set(CloneFactory(factory), true);
}

void CObjectInfo::NotifyInfoChanged() {
    m_infoChanged.Notify();
}

} // namespace Tovik::DataModel
