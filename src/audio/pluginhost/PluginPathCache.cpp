/*
 * Keeps recent pairs in a list, newest first, with a map from each key to its list node. Remember
 * and Lookup splice a hit to the front, which leaves the map's iterators valid; a new pair is
 * added there and may cause a trim. The public methods take the lock, and TrimLocked expects it
 * held.
 */
#include "audio/pluginhost/PluginPathCache.h"

namespace Tovik::Audio::PluginHost {

void CPluginPathCache::Remember(const char* key, const char* value) {
    const std::string keyText(key ? key : "");
    const std::lock_guard lock(m_mutex);
    if (auto found = m_map.find(keyText); found != m_map.end()) {
        found->second->second = value ? value : "";
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return;
    }
    m_entries.emplace_front(keyText, value ? value : "");
    m_map.emplace(keyText, m_entries.begin());
    TrimLocked();
}

bool CPluginPathCache::Lookup(const char* key, Core::CCharString& value) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_map.find(key ? key : "");
    if (found == m_map.end())
        return false;
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    value = found->second->second.c_str();
    return true;
}

std::size_t CPluginPathCache::Trim() {
    const std::lock_guard lock(m_mutex);
    return TrimLocked();
}

std::size_t CPluginPathCache::GetSize() const {
    const std::lock_guard lock(m_mutex);
    return m_map.size();
}

std::size_t CPluginPathCache::TrimLocked() {
    // With a maximum of 64 and an elasticity of 4, trimming starts at 68 pairs and removes 4.
    if (m_maxSize == 0 || m_map.size() < m_maxSize + m_elasticity)
        return 0;
    std::size_t removed = 0;
    while (m_map.size() > m_maxSize) {
        // The key is read from the last node, so the map entry goes before the node.
        m_map.erase(m_entries.back().first);
        m_entries.pop_back();
        ++removed;
    }
    return removed;
}

} // namespace Tovik::Audio::PluginHost
