/*
 * Stores typed values under text identifiers, wraps such a list in a message, and creates both
 * kinds of object for a plug-in. Setters and getters meet in set and find, which apply the same
 * length limit to identifiers, so a name that cannot be stored cannot be looked up either. A
 * getter succeeds only when the stored type matches the one it asks for.
 */
#include "vst/vst3/HostApplication.h"

#include "vst/vst3/String128.h"

#include <algorithm>
#include <cstddef>

namespace Steinberg::Vst {

namespace {

// The length of a plug-in's text, read up to its terminator but never past limit units: -1 for
// a null text or one without a terminator within the limit.
template <class Char>
std::ptrdiff_t BoundedTextLength(const Char* text, std::size_t limit) {
    if (text == nullptr) {
        return -1;
    }
    // The bound is inclusive so that a text of exactly limit units passes: with limit 3, "abc" has
    // its terminator at index 3 and gives 3, while "abcd" gives -1.
    for (std::size_t i = 0; i <= limit; ++i) {
        if (text[i] == 0) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

} // namespace

tresult HostAttributeList::set(AttrID id, Value value) {
    const std::ptrdiff_t length = BoundedTextLength(id, kMaxIdLength);
    if (length < 0) {
        return kInvalidArgument;
    }
    // An existing entry is replaced even if it held another type, so setInt followed by setFloat
    // on one identifier makes getInt fail.
    m_values.insert_or_assign(std::string(id, static_cast<std::size_t>(length)), std::move(value));
    return kResultOk;
}

const HostAttributeList::Value* HostAttributeList::find(AttrID id) const {
    const std::ptrdiff_t length = BoundedTextLength(id, kMaxIdLength);
    if (length < 0) {
        return nullptr;
    }
    const auto it = m_values.find(std::string_view(id, static_cast<std::size_t>(length)));
    return it == m_values.end() ? nullptr : &it->second;
}

template <class T>
tresult HostAttributeList::get(AttrID id, T& value) const {
    // get_if answers null for a null pointer as well as for another type, so a bad identifier, a
    // missing entry and a type mismatch all end in kResultFalse with value untouched.
    const auto* stored = std::get_if<T>(find(id));
    if (stored == nullptr) {
        return kResultFalse;
    }
    value = *stored;
    return kResultOk;
}

tresult HostAttributeList::setInt(AttrID id, int64 value) {
    return set(id, value);
}

tresult HostAttributeList::getInt(AttrID id, int64& value) {
    return get(id, value);
}

tresult HostAttributeList::setFloat(AttrID id, double value) {
    return set(id, value);
}

tresult HostAttributeList::getFloat(AttrID id, double& value) {
    return get(id, value);
}

tresult HostAttributeList::setString(AttrID id, const TChar* string) {
    const std::ptrdiff_t length = BoundedTextLength(string, kMaxStringLength);
    if (length < 0) {
        return kInvalidArgument;
    }
    return set(id, std::u16string(string, static_cast<std::size_t>(length)));
}

tresult HostAttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes) {
    const auto* stored = std::get_if<std::u16string>(find(id));
    const uint32 room = sizeInBytes / sizeof(TChar);
    if (stored == nullptr || string == nullptr || room == 0) {
        return kResultFalse;
    }
    // One unit is kept for the terminator: 7 bytes give room for 3 units, so at most 2 are copied.
    // A longer text is cut and still answers kResultOk.
    const std::size_t count = std::min<std::size_t>(stored->size(), room - 1);
    std::copy_n(stored->begin(), count, string);
    string[count] = 0;
    return kResultOk;
}

tresult HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
    if (data == nullptr && sizeInBytes > 0) {
        return kInvalidArgument;
    }
    const auto* bytes = static_cast<const char*>(data);
    // A null data with size 0 gets here and stores an empty vector.
    return set(id, std::vector<char>(bytes, bytes + sizeInBytes));
}

tresult HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
    const auto* stored = std::get_if<std::vector<char>>(find(id));
    if (stored == nullptr) {
        return kResultFalse;
    }
    // Hands out the stored bytes without copying, so replacing this entry invalidates the pointer.
    data = stored->data();
    sizeInBytes = static_cast<uint32>(stored->size());
    return kResultOk;
}

HostMessage::HostMessage()
    : m_attributes(new HostAttributeList) {}

HostMessage::~HostMessage() {
    // Gives up only the message's own reference, so a list that someone else still references
    // outlives it.
    m_attributes->release();
}

FIDString HostMessage::getMessageID() {
    return m_hasId ? m_id.c_str() : nullptr;
}

void HostMessage::setMessageID(FIDString id) {
    // The flag keeps a null identifier distinct from an empty one, which m_id alone could not do.
    m_hasId = id != nullptr;
    m_id = m_hasId ? id : "";
}

tresult HostApplication::getName(String128 name) {
    if (name == nullptr) {
        return kInvalidArgument;
    }
    Utf8ToString128("VST3 Host", name);
    return kResultOk;
}

tresult HostApplication::createInstance(TUID cid, TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr) {
        return kInvalidArgument;
    }
    FUnknown* made = nullptr;
    // Both identifiers must name the same interface; a mixed pair answers kNoInterface and leaves
    // the result null.
    if (UidEquals(cid, IMessage::iid) && UidEquals(iid, IMessage::iid)) {
        made = static_cast<IMessage*>(new HostMessage);
    } else if (UidEquals(cid, IAttributeList::iid) && UidEquals(iid, IAttributeList::iid)) {
        made = static_cast<IAttributeList*>(new HostAttributeList);
    } else {
        return kNoInterface;
    }
    *obj = made;
    // No addRef is made here: the caller takes over the reference the object was created with.
    return kResultOk;
}

} // namespace Steinberg::Vst
