#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Tovik::Platform {

// The clipboard of this process, standing in for a desktop clipboard that a library without a
// desktop cannot reach. It keeps the shape the framework's clipboard code expects: whoever
// wants to read or write opens it (one owner at a time; others find it busy), data blocks are
// stored per numeric format, private formats are registered by name and keep their number for
// the life of the process, and a sequence number changes with every change of the content.
//
// Standard formats have fixed numbers below 0xC000 and no registered name; registered formats
// are numbered from 0xC000. Every operation is thread-safe; blocks returned by GetData stay valid
// only while the caller keeps the clipboard open.
class CSystemClipboard {
public:
    static constexpr unsigned kFirstRegisteredFormat = 0xC000;

    static CSystemClipboard& Instance();

    // Opens for the given owner (any non-null token). False when another owner holds it open.
    bool Open(const void* owner);
    // Closes when the owner holds it open; false otherwise.
    bool Close(const void* owner);

    // Each of these needs the clipboard opened by the owner and is false/null otherwise.
    bool Empty(const void* owner);
    bool SetData(const void* owner, unsigned format, const void* data, std::size_t size);
    const std::vector<std::uint8_t>* GetData(const void* owner, unsigned format) const;
    // The format stored after the given one, in the order they were first stored
    // (0 starts the walk); 0 at the end.
    unsigned EnumFormats(const void* owner, unsigned previous) const;

    // No opening needed.
    bool IsFormatAvailable(unsigned format) const;
    std::uint32_t GetSequenceNumber() const;
    // 0 for an empty name; the same number for the same name (names compare byte for byte).
    unsigned RegisterFormat(std::string_view name);
    // The registered name, or false for a standard or unknown format.
    bool GetFormatName(unsigned format, std::string& name) const;

private:
    CSystemClipboard() = default;

    struct Entry {
        unsigned format;
        std::vector<std::uint8_t> data;
    };

    bool IsOpenedBy(const void* owner) const { return owner && m_owner == owner; }
    const Entry* Find(unsigned format) const;

    mutable std::mutex m_mutex;
    const void* m_owner = nullptr;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_registeredNames; // index + kFirstRegisteredFormat is the number
    std::uint32_t m_sequence = 1;
};

} // namespace Tovik::Platform
