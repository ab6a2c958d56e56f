#include "core/runtime/ObjectsFactory.h"

#include "core/CharString.h"
#include "core/runtime/CStringMap.h"

namespace Tovik::Runtime {

namespace {

// The registration key: class GUID, "-", interface GUID. Room for all of it is reserved first, so
// building a key costs one allocation.
Core::CCharString MakeKey(const char* classGUID, const char* interfaceGUID) {
    Core::CCharString key;
    key.Reserve(Core::StringUtils::GetLength(classGUID) + 1 +
                Core::StringUtils::GetLength(interfaceGUID));
    key.Append(classGUID);
    key.Append("-");
    key.Append(interfaceGUID);
    return key;
}

} // namespace

struct CObjectsFactory::CMap : Detail::TCStringMap<IObjectFactory*> {
    CMap()
        : TCStringMap(16) {}
};

CObjectsFactory::CObjectsFactory()
    : m_map(std::make_unique<CMap>()) {}

CObjectsFactory::~CObjectsFactory() = default;

CObjectsFactory& CObjectsFactory::GetInstance() {
    static CObjectsFactory instance;
    return instance;
}

bool CObjectsFactory::Register(const char* classGUID, const char* interfaceGUID,
                               IObjectFactory* factory) {
    Core::CCharString key = MakeKey(classGUID, interfaceGUID);
    return m_map->Insert(key, factory);
}

bool CObjectsFactory::IsRegistered(const char* classGUID, const char* interfaceGUID) const {
    const CMap& map = *m_map;
    return map.Find(MakeKey(classGUID, interfaceGUID)) != map.end();
}

void* CObjectsFactory::CreateObject(const char* classGUID, const char* interfaceGUID) {
    auto entry = m_map->Find(MakeKey(classGUID, interfaceGUID));
    if (entry == m_map->end() || !entry->second)
        return nullptr;
    return entry->second->CreateObject(classGUID, interfaceGUID);
}

int CObjectsFactory::GetCount() const {
    return static_cast<int>(m_map->size());
}

bool RegisterObjectFactory(const char* classGUID, const char* interfaceGUID,
                           IObjectFactory* factory) {
    return CObjectsFactory::GetInstance().Register(classGUID, interfaceGUID, factory);
}

bool IsObjectRegistered(const char* classGUID, const char* interfaceGUID) {
    return CObjectsFactory::GetInstance().IsRegistered(classGUID, interfaceGUID);
}

void* CreateObject(const char* classGUID, const char* interfaceGUID) {
    return CObjectsFactory::GetInstance().CreateObject(classGUID, interfaceGUID);
}

} // namespace Tovik::Runtime
