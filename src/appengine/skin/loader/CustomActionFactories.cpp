/*
 * Keeps action factories in a hash table by type name and passes them on in two ways: AddClones
 * fills a map with owned copies, while RegisterInto lends the same objects to a loader. An owned
 * factory is deleted with its entry, or at once when Add refuses it.
 */
#include "appengine/skin/loader/CustomActionFactories.h"

#include <cstdint>

namespace Tovik::AppEngine {

std::size_t CCustomActionFactoriesMap::CHash::operator()(std::string_view key) const noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    // The bytes are taken as unsigned char because a negative char would sign-extend and change
    // the upper bits of the hash.
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

CCustomActionFactoriesMap::CCustomActionFactoriesMap() {
    m_entries.max_load_factor(1.0f);
    // Room for 16 names before the first rehash; a later rehash moves no entries, so pointers from
    // Find stay valid.
    m_entries.reserve(16);
}

CCustomActionFactoriesMap::CCustomActionFactoriesMap(const CCustomActionFactoriesMap& source)
    : CCustomActionFactoriesMap() {
    AddClones(source);
}

CCustomActionFactoriesMap::~CCustomActionFactoriesMap() = default;

bool CCustomActionFactoriesMap::Add(const char* name, ICustomActionFactory* factory, bool owned,
                                    CSkinModelFactory* appModel) {
    if (!name || !*name || m_entries.find(std::string_view(name)) != m_entries.end()) {
        // The refused entry goes at once, taking an owned factory with it.
        CFactoryEntry refused(name ? name : "", factory, owned, appModel);
        return false;
    }
    // The name is passed twice, as the key and as the entry's first argument; the entry is built
    // in place and never copied.
    m_entries.try_emplace(name, name, factory, owned, appModel);
    return true;
}

bool CCustomActionFactoriesMap::Remove(const char* name) {
    if (!name)
        return false;
    auto it = m_entries.find(std::string_view(name));
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

const CCustomActionFactoriesMap::CFactoryEntry*
CCustomActionFactoriesMap::Find(const char* name) const {
    if (!name)
        return nullptr;
    auto it = m_entries.find(std::string_view(name));
    return it == m_entries.end() ? nullptr : &it->second;
}

void CCustomActionFactoriesMap::Clear() {
    m_entries.clear();
}

void CCustomActionFactoriesMap::AddClones(const CCustomActionFactoriesMap& source) {
    for (const auto& [name, entry] : source.m_entries) {
        // Find comes before Clone so that no clone is made just for Add to delete it.
        if (entry.GetFactory() && !Find(name.c_str()))
            Add(name.c_str(), entry.GetFactory()->Clone(), true, nullptr);
    }
}

void CCustomActionFactoriesMap::RegisterInto(ICustomAppModel& target) const {
    for (const auto& [name, entry] : m_entries) {
        // Lent as not owned, so a target that refuses a taken name leaves the factory alive here.
        if (entry.GetFactory())
            target.AddCustomActionFactory(name.c_str(), entry.GetFactory(), false);
    }
}

} // namespace Tovik::AppEngine
