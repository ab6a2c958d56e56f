#pragma once

#include "vst/vst3/Controller.h"
#include "vst/vst3/FObject.h"

#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Steinberg::Vst {

// The named values of a message: integers, floating-point numbers, UTF-16 texts and blocks of
// bytes, each name holding one value (a new one replaces it). A plug-in's texts are read up to
// their terminator within a bound: a name or a text without one there is refused
// (kInvalidArgument) rather than read on.
class HostAttributeList : public FObjectWith<IAttributeList> {
public:
    static constexpr std::size_t kMaxIdLength = 1024;
    static constexpr std::size_t kMaxStringLength = std::size_t{1} << 20;

    FClassID isA() const override { return "HostAttributeList"; }

    tresult setInt(AttrID id, int64 value) override;
    tresult getInt(AttrID id, int64& value) override;
    tresult setFloat(AttrID id, double value) override;
    tresult getFloat(AttrID id, double& value) override;
    tresult setString(AttrID id, const TChar* string) override;
    tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) override;
    tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) override;
    tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override;

private:
    using Value = std::variant<int64, double, std::u16string, std::vector<char>>;
    tresult set(AttrID id, Value value);
    const Value* find(AttrID id) const;
    template <class T>
    tresult get(AttrID id, T& value) const;

    std::map<std::string, Value, std::less<>> m_values;
};

// A message between a plug-in's component and controller: an identifier and its attributes.
class HostMessage : public FObjectWith<IMessage> {
public:
    HostMessage();
    ~HostMessage() override;

    FClassID isA() const override { return "HostMessage"; }

    FIDString getMessageID() override;
    void setMessageID(FIDString id) override;
    IAttributeList* getAttributes() override { return m_attributes; }

private:
    std::string m_id;
    bool m_hasId = false;
    HostAttributeList* m_attributes;
};

// The host as the plug-in sees it: its name, and the messages and attribute lists it makes for
// the plug-in. A derived host gives its own name.
class HostApplication : public FObjectWith<IHostApplication> {
public:
    FClassID isA() const override { return "HostApplication"; }

    tresult getName(String128 name) override;
    tresult createInstance(TUID cid, TUID iid, void** obj) override;
};

} // namespace Steinberg::Vst
