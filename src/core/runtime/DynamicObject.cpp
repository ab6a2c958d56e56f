/*
 * Maps GUID strings to owned interface holders; lookups ask the holder found for its pointer and
 * give null when there is none.
 */
#include "core/runtime/DynamicObject.h"

#include "core/Ownership.h"
#include "core/runtime/CStringMap.h"

namespace Tovik::Runtime {

namespace {

// Most dynamic objects carry a handful of interfaces: the table starts small.
constexpr int MinimumBuckets = 4;

// Doubles from the minimum until the count fits: 5 interfaces give 8 buckets, while 4, zero or a
// negative count give 4.
std::size_t BucketsFor(int interfacesCount) {
    std::size_t buckets = MinimumBuckets;
    while (static_cast<long>(buckets) < interfacesCount)
        buckets *= 2;
    return buckets;
}

} // namespace

struct CDynamicObject::CMap : Detail::TCStringMap<std::unique_ptr<Core::IVoid>> {
    explicit CMap(std::size_t buckets)
        : TCStringMap(buckets) {}
};

CDynamicObject::CDynamicObject()
    : m_interfaces(std::make_unique<CMap>(MinimumBuckets)) {}

CDynamicObject::CDynamicObject(int interfacesCount)
    : m_interfaces(std::make_unique<CMap>(BucketsFor(interfacesCount))) {}

// Defined here, where CMap is complete, as the unique_ptr needs to delete it.
CDynamicObject::~CDynamicObject() = default;

bool CDynamicObject::AddInterface(Core::IVoid* holder, const char* interfaceGUID) {
    // Ownership is taken before any check, and Insert moves from owned only on success, so a
    // refused holder is deleted on return.
    std::unique_ptr<Core::IVoid> owned(holder);
    return owned && m_interfaces->Insert(interfaceGUID, owned);
}

const void* CDynamicObject::GetConstInterface(const char* interfaceGUID) const {
    const CMap& interfaces = *m_interfaces;
    auto entry = interfaces.Find(interfaceGUID);
    return entry != interfaces.end() ? entry->second->GetConstPointer() : nullptr;
}

void* CDynamicObject::GetInterface(const char* interfaceGUID) {
    auto entry = m_interfaces->Find(interfaceGUID);
    return entry != m_interfaces->end() ? entry->second->GetPointer() : nullptr;
}

} // namespace Tovik::Runtime
