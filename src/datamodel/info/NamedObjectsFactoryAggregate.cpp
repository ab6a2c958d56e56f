/*
 * Presents a list of member factories as one factory. Requests walk m_members in append order, so
 * an earlier member hides a later one that answers to the same name and interface. Cloning goes
 * through the copy constructor, which builds the new list from clones of the members.
 */
#include "datamodel/info/NamedObjectsFactoryAggregate.h"

#include "datamodel/info/ConstValueIteratorMux.h"

namespace Tovik::DataModel::Objects {

CNamedObjectsFactoryAggregate::CNamedObjectsFactoryAggregate(
    const CNamedObjectsFactoryAggregate& other)
    : Runtime::INamedObjectsFactory()
    , Runtime::IClonableNamedObjectsFactory() {
    // Walking the list in order keeps the source's lookup priority in the copy; a null clone is
    // dropped by Append.
    for (const auto& member : other.m_members)
        Append(member->Clone());
}

CNamedObjectsFactoryAggregate::~CNamedObjectsFactoryAggregate() = default;

void CNamedObjectsFactoryAggregate::Append(Runtime::IClonableNamedObjectsFactory* factory) {
    if (factory)
        m_members.emplace_back(factory);
}

void* CNamedObjectsFactoryAggregate::CreateObject(const char* name, const char* interfaceGUID) {
    if (!name || !interfaceGUID)
        return nullptr;
    for (const auto& member : m_members) {
        if (void* object = member->CreateObject(name, interfaceGUID))
            return object;
    }
    return nullptr;
}

bool CNamedObjectsFactoryAggregate::DestroyObject(void* object, const char* interfaceGUID) {
    if (!interfaceGUID)
        return false;
    // CreateObject does not record which member made an object, so the members are asked in turn.
    for (const auto& member : m_members) {
        if (member->DestroyObject(object, interfaceGUID))
            return true;
    }
    return false;
}

Containers::IConstValueIterator<const char*>* CNamedObjectsFactoryAggregate::CreateNamesIterator() {
    // Until release, the unique_ptr deletes the half-filled iterator if a member throws.
    auto names = std::make_unique<Containers::TConstValueIteratorStdMux<const char*>>();
    for (const auto& member : m_members)
        names->AddIterator(member->CreateNamesIterator());
    return names.release();
}

Runtime::IClonableNamedObjectsFactory* CNamedObjectsFactoryAggregate::Clone() const {
    return new CNamedObjectsFactoryAggregate(*this);
}

} // namespace Tovik::DataModel::Objects
