#pragma once

// Private to the run-time type sources: it pulls in Boost, so only .cpp files include it.

#include "core/text/CharHash.h"
#include "core/text/StringUtils.h"

#include <boost/unordered_map.hpp>

#include <cstddef>
#include <utility>

namespace Tovik::Runtime::Detail {

// A hash map keyed by C strings (64-bit FNV-1a, byte-wise equality) that owns heap copies of its
// keys (the registry, dynamic objects and dictionaries). Null and empty keys are refused on
// insertion and never found. The order of iteration is Boost's own and nothing may rely on it.
//
// No lock: the owner serialises access.
template <class V>
class TCStringMap {
public:
    using Map =
        boost::unordered_map<const char*, V, CoreUtilities::CCharHash, CoreUtilities::CCharEquals>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    explicit TCStringMap(std::size_t buckets)
        : m_map(buckets) {
        m_map.max_load_factor(1.0f);
    }
    ~TCStringMap() { Clear(); }

    TCStringMap(const TCStringMap&) = delete;
    TCStringMap& operator=(const TCStringMap&) = delete;

    // Inserts a copy of key with the value. Returns false, leaving value untouched, when the key
    // is null, empty or present.
    bool Insert(const char* key, V& value) {
        if (Core::StringUtils::IsEmpty(key) || m_map.find(key) != m_map.end())
            return false;
        char* copy = Core::StringUtils::Duplicate(key);
        try {
            m_map.emplace(copy, std::move(value));
        } catch (...) {
            delete[] copy;
            throw;
        }
        return true;
    }

    iterator Find(const char* key) { return key ? m_map.find(key) : m_map.end(); }
    const_iterator Find(const char* key) const { return key ? m_map.find(key) : m_map.end(); }

    // Removes the entry and frees its key copy; the value is handed back to the caller, so that
    // what it owns goes only once the map is consistent again.
    V Extract(iterator position) {
        V value = std::move(position->second);
        const char* key = position->first;
        m_map.erase(position);
        delete[] key;
        return value;
    }

    // Removes every entry, freeing the key copies and destroying the values. The entries leave
    // the map first, so code that a value's destruction runs finds the map empty, never half
    // freed.
    void Clear() {
        Map old(m_map.bucket_count());
        old.max_load_factor(1.0f);
        old.swap(m_map);
        for (auto& entry : old)
            delete[] entry.first;
    }

    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }
    bool empty() const { return m_map.empty(); }
    std::size_t size() const { return m_map.size(); }

private:
    Map m_map;
};

} // namespace Tovik::Runtime::Detail
