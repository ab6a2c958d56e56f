/*
 * Keeps the clipboard's content, its owner and the registered format names in one process-wide
 * object, guarded by one mutex that is released between calls. Open records an owner token, and
 * the calls that read or change the content compare their own token with it, so one opening spans
 * several calls. Changes to the content advance the sequence number; opening, closing and
 * registering a name leave it alone.
 */
#include "system/SystemClipboard.h"

#include <cstring>

namespace Tovik::Platform {

CSystemClipboard& CSystemClipboard::Instance() {
    // Never destroyed: clipboard users may still run while static objects are torn down.
    static CSystemClipboard* instance = new CSystemClipboard();
    return *instance;
}

bool CSystemClipboard::Open(const void* owner) {
    std::lock_guard lock(m_mutex);
    // The current owner may open again, but openings are not counted: a single Close releases the
    // clipboard.
    if (!owner || (m_owner && m_owner != owner))
        return false;
    m_owner = owner;
    return true;
}

bool CSystemClipboard::Close(const void* owner) {
    std::lock_guard lock(m_mutex);
    if (!IsOpenedBy(owner))
        return false;
    m_owner = nullptr;
    return true;
}

bool CSystemClipboard::Empty(const void* owner) {
    std::lock_guard lock(m_mutex);
    if (!IsOpenedBy(owner))
        return false;
    m_entries.clear();
    ++m_sequence;
    return true;
}

bool CSystemClipboard::SetData(const void* owner, unsigned format, const void* data,
                               std::size_t size) {
    std::lock_guard lock(m_mutex);
    if (!IsOpenedBy(owner) || format == 0 || (!data && size > 0))
        return false;
    std::vector<std::uint8_t> block(size);
    if (size > 0)
        std::memcpy(block.data(), data, size);
    // A format has at most one entry. Storing it again swaps the block in place, so the format
    // keeps its position in the EnumFormats walk.
    for (Entry& entry : m_entries) {
        if (entry.format == format) {
            entry.data = std::move(block);
            ++m_sequence;
            return true;
        }
    }
    m_entries.push_back({format, std::move(block)});
    ++m_sequence;
    return true;
}

// Takes no lock: callers already hold m_mutex, which is not recursive.
const CSystemClipboard::Entry* CSystemClipboard::Find(unsigned format) const {
    for (const Entry& entry : m_entries) {
        if (entry.format == format)
            return &entry;
    }
    return nullptr;
}

const std::vector<std::uint8_t>* CSystemClipboard::GetData(const void* owner,
                                                           unsigned format) const {
    std::lock_guard lock(m_mutex);
    if (!IsOpenedBy(owner))
        return nullptr;
    const Entry* entry = Find(format);
    return entry ? &entry->data : nullptr;
}

unsigned CSystemClipboard::EnumFormats(const void* owner, unsigned previous) const {
    std::lock_guard lock(m_mutex);
    if (!IsOpenedBy(owner) || m_entries.empty())
        return 0;
    if (previous == 0)
        return m_entries.front().format;
    // With formats 1 and 13 stored in that order, 0 gives 1, 1 gives 13, and 13 gives 0. A
    // previous format that is not stored also ends the walk.
    for (std::size_t i = 0; i + 1 < m_entries.size(); ++i) {
        if (m_entries[i].format == previous)
            return m_entries[i + 1].format;
    }
    return 0;
}

bool CSystemClipboard::IsFormatAvailable(unsigned format) const {
    std::lock_guard lock(m_mutex);
    return Find(format) != nullptr;
}

std::uint32_t CSystemClipboard::GetSequenceNumber() const {
    std::lock_guard lock(m_mutex);
    return m_sequence;
}

unsigned CSystemClipboard::RegisterFormat(std::string_view name) {
    if (name.empty())
        return 0;
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_registeredNames.size(); ++i) {
        if (m_registeredNames[i] == name)
            return kFirstRegisteredFormat + static_cast<unsigned>(i);
    }
    // At most 0x3FFF names fit, so the numbers run from 0xC000 to 0xFFFE. Names are only ever
    // appended, which keeps each index, and so each number, stable.
    if (m_registeredNames.size() >= 0x3FFF)
        return 0; // the registered range is full
    m_registeredNames.emplace_back(name);
    return kFirstRegisteredFormat + static_cast<unsigned>(m_registeredNames.size() - 1);
}

bool CSystemClipboard::GetFormatName(unsigned format, std::string& name) const {
    std::lock_guard lock(m_mutex);
    if (format < kFirstRegisteredFormat)
        return false;
    const std::size_t index = format - kFirstRegisteredFormat;
    if (index >= m_registeredNames.size())
        return false;
    name = m_registeredNames[index];
    return true;
}

} // namespace Tovik::Platform
