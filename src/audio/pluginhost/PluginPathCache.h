#pragma once

#include "core/CharString.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace Tovik::Audio::PluginHost {

// Where a plug-in library that a document names but that no longer exists was found again, so that
// the next document naming it needs no search. Least recently used pairs go first once the cache
// holds more than its maximum (0: no limit); with an elasticity the cache grows that much beyond
// the maximum before it trims back to it.
//
// Threads: any; every operation holds the cache's mutex for its whole length.
class CPluginPathCache {
public:
    static constexpr std::size_t kDefaultMaxSize = 64;

    explicit CPluginPathCache(std::size_t maxSize = kDefaultMaxSize, std::size_t elasticity = 0)
        : m_maxSize(maxSize)
        , m_elasticity(elasticity) {}
    CPluginPathCache(const CPluginPathCache&) = delete;
    CPluginPathCache& operator=(const CPluginPathCache&) = delete;

    void Remember(const char* key, const char* value);
    // Copies the value kept for the key and makes it the most recent; false when none is kept.
    bool Lookup(const char* key, Core::CCharString& value);
    // How many pairs were removed.
    std::size_t Trim();
    std::size_t GetSize() const;

private:
    using Entries = std::list<std::pair<std::string, std::string>>;

    std::size_t TrimLocked();

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Entries::iterator> m_map;
    Entries m_entries; // most recent first
    std::size_t m_maxSize;
    std::size_t m_elasticity;
};

} // namespace Tovik::Audio::PluginHost
