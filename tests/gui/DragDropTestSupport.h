/*
 * Implements the clipboard, iterator, mouse event, provider and receiver interfaces in plain
 * memory. Data moves through CMemoryClipboard: a provider writes with SetData, and a receiver
 * checks HasFormat and then reads with GetData. Iterators and buffers are handed out as new heap
 * objects that the caller deletes, as Walk and CReceiver do, and they own copies, so later changes
 * to the clipboard don't affect them. Counters and stored values are public for tests to compare.
 */
#pragma once

#include "core/clipboard/Clipboard.h"
#include "core/clipboard/ConstBuffer.h"
#include "gui/dnd/DragDropInterfaces.h"
#include "gui/input/Events.h"

#include <map>
#include <string>
#include <vector>

// Stand-ins for the drag-and-drop model's partners: a clipboard in memory, a mouse event with
// chosen keys, and providers and receivers that record what they were asked.
namespace DragDropTest {

// Holds its own copy of the bytes. The pointer from GetData is valid as long as this object lives.
class CBytes : public Tovik::Core::IConstBuffer {
public:
    explicit CBytes(std::string bytes)
        : m_bytes(std::move(bytes)) {}
    const void* GetData() const override { return m_bytes.data(); }
    int GetSize() const override { return static_cast<int>(m_bytes.size()); }

private:
    std::string m_bytes;
};

// Iterates over its own copy of the names, so the list it was built from may change or go away. An
// empty list is at its end from the start.
class CNames : public Tovik::Containers::IConstValueIterator<const char*> {
public:
    explicit CNames(std::vector<std::string> names)
        : m_names(std::move(names)) {}
    bool IsEnd() const override { return m_index >= m_names.size(); }
    void GoToEnd() override { m_index = m_names.size(); }
    void First() override { m_index = 0; }
    void Next() override { ++m_index; }
    // Must not be called when IsEnd() is true, because the index is not checked here. The returned
    // pointer belongs to the iterator and dies with it.
    const char* GetValue() const override { return m_names[m_index].c_str(); }

private:
    std::vector<std::string> m_names;
    size_t m_index = 0;
};

// Takes ownership: the iterator is deleted here, after its names have been copied into strings, so
// the caller must not use it again. Null gives an empty list.
inline std::vector<std::string> Walk(Tovik::Containers::IConstValueIterator<const char*>* names) {
    std::vector<std::string> result;
    if (!names)
        return result;
    for (names->First(); !names->IsEnd(); names->Next())
        result.emplace_back(names->GetValue());
    delete names;
    return result;
}

class CMemoryClipboard : public Tovik::System::IClipboard {
public:
    bool Clear() override {
        m_data.clear();
        return true;
    }
    bool SetData(const void* data, int size, const char* format) override {
        // Refused input leaves data already stored under the format untouched. Empty data counts
        // as refused, so a stored format has at least one byte.
        if (!data || size <= 0 || !format)
            return false;
        // Replaces earlier data of the same format. The explicit size keeps zero bytes inside the
        // data.
        m_data[format].assign(static_cast<const char*>(data), static_cast<size_t>(size));
        return true;
    }
    bool HasFormat(const char* format) override { return format && m_data.count(format) > 0; }
    // Stays the same after writes, so changes can't be detected through it.
    int GetSequenceNumber() override { return -1; }
    Tovik::Core::IConstBuffer* GetData(const char* format) override {
        // A null format is mapped to end(), which takes the same path as a format that isn't
        // there.
        const auto found = format ? m_data.find(format) : m_data.end();
        return found == m_data.end() ? nullptr : new CBytes(found->second);
    }
    Tovik::Containers::IConstValueIterator<const char*>* CreateFormatsIterator() override {
        std::vector<std::string> names;
        // The map is ordered by key, so formats are listed alphabetically and not in the order
        // they were set.
        for (const auto& entry : m_data)
            names.push_back(entry.first);
        return new CNames(names);
    }

    std::map<std::string, std::string> m_data;
};

// Modifier bits: 1 Alt, 2 Shift, 8 Control (index 0, 1, 3 of IsModifierKeyDown).
class CMouseEvent : public Tovik::GUI::IMouseEvent {
public:
    explicit CMouseEvent(int modifiers = 0, Tovik::Core::C2DPoint position = {})
        : m_modifiers(modifiers)
        , m_position(position) {}
    const Tovik::GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
    Tovik::Core::C2DPoint GetPosition() const override { return m_position; }
    bool IsModifierKeyDown(int modifier) const override {
        // The range check comes first, so the shift count is never negative and an index outside 0
        // to 7 reads as up. With kControl = 8, index 3 gives 8 >> 3 = 1, down, and index 0 gives 8
        // & 1 = 0, up.
        return modifier >= 0 && modifier < 8 && (m_modifiers >> modifier) & 1;
    }
    // Button 0 is reported as held, as it is during a drag.
    bool IsButtonDown(int button) const override { return button == 0; }
    bool IsAnyButtonDown() const override { return true; }

private:
    int m_modifiers;
    Tovik::Core::C2DPoint m_position;
};
inline constexpr int kAlt = 1;
inline constexpr int kControl = 8;

// Provides each named type as the text "<type> data"; counts its renderings.
class CProvider : public Tovik::GUI::IClipboardDataProvider {
public:
    explicit CProvider(std::vector<std::string> types, bool refuse = false)
        : m_types(std::move(types))
        , m_refuse(refuse) {}
    Tovik::Containers::IConstValueIterator<const char*>*
    BuildProvidedTypesIterator() const override {
        return new CNames(m_types);
    }
    // The count rises before the refusal is considered, so it tells how often the provider was
    // asked, not how often it succeeded. When refusing, the short circuit leaves the destination
    // unchanged. The type must not be null, since a std::string is built from it.
    bool ProvideData(Tovik::System::IClipboard& destination, const char* type) override {
        ++m_renderings;
        const std::string data = std::string(type) + " data";
        return !m_refuse && destination.SetData(data.data(), static_cast<int>(data.size()), type);
    }

    std::vector<std::string> m_types;
    bool m_refuse;
    int m_renderings = 0;
};

// Accepts a clipboard holding its type; records the data it received.
class CReceiver : public Tovik::GUI::IClipboardDataReceiver {
public:
    explicit CReceiver(std::string type, bool succeed = true)
        : m_type(std::move(type))
        , m_succeed(succeed) {}
    Tovik::Containers::IConstValueIterator<const char*>* BuildAcceptedTypesIterator() override {
        return new CNames({m_type});
    }
    bool CanReceiveData(Tovik::System::IClipboard& source) override {
        return source.HasFormat(m_type.c_str());
    }
    // Stores the data even when set up to fail, so m_received alone doesn't prove success. If the
    // format is missing, the previous text stays and the result is still m_succeed.
    bool ReceiveData(Tovik::System::IClipboard& source) override {
        ++m_receptions;
        if (Tovik::Core::IConstBuffer* data = source.GetData(m_type.c_str())) {
            m_received.assign(static_cast<const char*>(data->GetData()),
                              static_cast<size_t>(data->GetSize()));
            // GetData returned a new buffer that belongs to this receiver.
            delete data;
        }
        return m_succeed;
    }

    std::string m_type;
    bool m_succeed;
    int m_receptions = 0;
    std::string m_received;
};

} // namespace DragDropTest
