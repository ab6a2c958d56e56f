/*
 * Turns a class GUID and an interface GUID into one text key and uses it to find the factory that
 * builds the object. The free functions at the end forward to the single registry instance, whose
 * methods each build a temporary key and hand it to the map. Registrations have to come before the
 * lookups that need them, since a lookup only reads the map and a missing pair yields null.
 */
#include "core/runtime/ObjectsFactory.h"

#include "core/CharString.h"
#include "core/runtime/CStringMap.h"
#include "core/text/StringUtils.h"

#include <cstring>
#include <new>

namespace Tovik::Runtime {

namespace {

// The registration key: class GUID, "-", interface GUID. Built on the stack when it fits (two
// GUID strings always do), so that a lookup does not allocate.
class CRegistrationKey {
public:
    CRegistrationKey(const char* classGUID, const char* interfaceGUID) {
        const int classLength = Core::StringUtils::GetLength(classGUID);
        const int interfaceLength = Core::StringUtils::GetLength(interfaceGUID);
        const int length = classLength + 1 + interfaceLength;
        char* out = m_local;
        // The terminator needs a byte too, so 95 characters still fit and 96 go to the heap; two
        // 38-character GUIDs give 38 + 1 + 38 = 77.
        if (length >= static_cast<int>(sizeof(m_local))) {
            m_heap.Reserve(length, true);
            m_heap.Append(classGUID);
            m_heap.Append("-");
            m_heap.Append(interfaceGUID);
            // Taken after the last append, because growing the string could move its buffer.
            m_text = m_heap;
            return;
        }
        // memcpy must not get a null pointer even for zero bytes, hence the empty string for a
        // null GUID.
        std::memcpy(out, classGUID ? classGUID : "", static_cast<std::size_t>(classLength));
        out[classLength] = '-';
        std::memcpy(out + classLength + 1, interfaceGUID ? interfaceGUID : "",
                    static_cast<std::size_t>(interfaceLength));
        out[length] = '\0';
        m_text = m_local;
    }

    // A copied m_text would still point into the source object's buffer.
    CRegistrationKey(const CRegistrationKey&) = delete;
    CRegistrationKey& operator=(const CRegistrationKey&) = delete;

    operator const char*() const { return m_text; }

private:
    char m_local[96];
    Core::CCharString m_heap;
    const char* m_text = nullptr;
};

} // namespace

struct CObjectsFactory::CMap : Detail::TCStringMap<IObjectFactory*> {
    CMap()
        : TCStringMap(16) {}
};

CObjectsFactory::CObjectsFactory()
    : m_map(std::make_unique<CMap>()) {}

// Defined here, where CMap is complete, as unique_ptr needs to delete it.
CObjectsFactory::~CObjectsFactory() = default;

CObjectsFactory& CObjectsFactory::GetInstance() {
    static CObjectsFactory instance;
    return instance;
}

bool CObjectsFactory::Register(const char* classGUID, const char* interfaceGUID,
                               IObjectFactory* factory) {
    CRegistrationKey key(classGUID, interfaceGUID);
    return m_map->Insert(key, factory);
}

bool CObjectsFactory::IsRegistered(const char* classGUID, const char* interfaceGUID) const {
    const CMap& map = *m_map;
    return map.Find(CRegistrationKey(classGUID, interfaceGUID)) != map.end();
}

void* CObjectsFactory::CreateObject(const char* classGUID, const char* interfaceGUID) {
    // An overlong key is built on the heap, and a factory of another kind may throw: callers
    // only ever test for null.
    try {
        auto entry = m_map->Find(CRegistrationKey(classGUID, interfaceGUID));
        // Register accepts a null factory, so a pair can count as registered and still create
        // nothing.
        if (entry == m_map->end() || !entry->second)
            return nullptr;
        return entry->second->CreateObject(classGUID, interfaceGUID);
    } catch (const std::bad_alloc&) {
        // Only exhausted memory becomes null; any other exception reaches the caller.
        return nullptr;
    }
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
