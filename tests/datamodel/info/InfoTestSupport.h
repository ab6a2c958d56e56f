#pragma once

#include "core/Command.h"
#include <gtest/gtest.h>

#include "core/EventProvider.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"

#include <string>

namespace Tovik::Testing {

// A named-objects factory that creates nothing and counts its live instances, so tests can see
// which description owns, clones or leaves a factory.
class CCountedFactory : public Runtime::IClonableNamedObjectsFactory {
public:
    explicit CCountedFactory(int tag = 0)
        : m_tag(tag) {
        ++s_live;
    }
    CCountedFactory(const CCountedFactory& other)
        : INamedObjectsFactory()
        , IClonableNamedObjectsFactory()
        , m_tag(other.m_tag) {
        ++s_live;
    }
    ~CCountedFactory() override { --s_live; }

    void* CreateObject(const char*, const char*) override { return nullptr; }
    bool DestroyObject(void*, const char*) override { return false; }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override { return nullptr; }
    IClonableNamedObjectsFactory* Clone() const override { return new CCountedFactory(*this); }

    int GetTag() const { return m_tag; }

    static inline int s_live = 0;

private:
    int m_tag;
};

inline int FactoryTag(const Runtime::IClonableNamedObjectsFactory* factory) {
    auto* counted = dynamic_cast<const CCountedFactory*>(factory);
    return counted ? counted->GetTag() : -1;
}

// Counts the notifications of one event while it is attached.
class CNotificationCounter {
public:
    explicit CNotificationCounter(Core::IEventProvider& event)
        : m_event(event) {
        m_event.AddListener(&m_command);
    }
    ~CNotificationCounter() { m_event.RemoveListener(&m_command); }
    CNotificationCounter(const CNotificationCounter&) = delete;
    CNotificationCounter& operator=(const CNotificationCounter&) = delete;

    int count = 0;

private:
    void OnNotify() { ++count; }

    Core::IEventProvider& m_event;
    Core::TCommand<CNotificationCounter> m_command{this, &CNotificationCounter::OnNotify};
};

// The converter's text of the value, freed again; also checks that the returned pointer is the
// one stored in the output argument.
inline std::string ConverterText(const DataModel::Objects::IParamValueToText& converter,
                                 double value) {
    char* text = nullptr;
    char* returned = converter.ValueToText(value, text);
    EXPECT_EQ(returned, text);
    std::string result = text ? text : "(null)";
    delete[] text;
    return result;
}

inline std::string Text(const DataModel::Objects::IParamValueToText& converter, double value) {
    return ConverterText(converter, value);
}

// The text of the value through the description's own converter.
inline std::string Text(const DataModel::Objects::IConstParamInfo& info, double value) {
    return ConverterText(*info.GetValueToText(), value);
}

} // namespace Tovik::Testing
