#include "audio/plugin/DSPStateProperty.h"

#include "audio/dsp/filter/TestFilter.h"
#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/runtime/ObjectsFactory.h"
#include "serialization/EmptyDataObject.h"

#include <cstring>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Tovik;
using Audio::Plugin::CDSPStateProperty;
using Audio::Plugin::CDSPStatePropertyValue;
using DataModel::Objects::IDynamicPropertyValue;

namespace {

// An internal state of one integer, written as "level".
class CLevelState : public virtual Serialization::ISerializable {
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        ++writes;
        return stream.WriteInt("level", level);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        ++reads;
        // Reset before reading, so a document without a "level" entry shows up as -1 rather than
        // as the previous level.
        level = -1;
        return stream.ReadInt("level", level);
    }
    int level = 0;
    mutable int writes = 0;
    int reads = 0;
};

class CStatefulFilter : public Testing::CTestFilter {
public:
    // The filter keeps ownership of the state. The property reaches it only through this call.
    Serialization::ISerializable* GetInternalDSPState() override { return &state; }
    CLevelState state;
};

// Counts lock and unlock calls around a real critical section.
class CStatePropertyLock : public Core::ILock {
public:
    void Lock() override {
        ++locks;
        m_section.Lock();
    }
    void Unlock() override {
        ++unlocks;
        m_section.Unlock();
    }
    int locks = 0;
    int unlocks = 0;

private:
    System::CCriticalSection m_section;
};

// A stream that holds at most the one string "data".
class CDataStream : public Serialization::CEmptyDataObject {
public:
    CDataStream(const char* data, bool incremental)
        : CEmptyDataObject(incremental)
        , m_data(data) {}
    // Any name but "data" fails, and so does a null text, which stands for a missing entry. On
    // success the caller owns the new array.
    bool ReadString(const char* name, char*& text) const override {
        if (!m_data || std::strcmp(name, "data") != 0)
            return false;
        text = new char[std::strlen(m_data) + 1];
        std::strcpy(text, m_data);
        return true;
    }

private:
    const char* m_data;
};

std::string DataText(const IDynamicPropertyValue& value) {
    Serialization::CXmlDataObject document("Value", Serialization::CXmlDataObject::kAttributeMode);
    EXPECT_TRUE(value.Serialize(document));
    char* text = nullptr;
    EXPECT_TRUE(document.ReadString("data", text));
    // ReadString allocates the text. The returned string copies it before this owner frees the
    // array.
    const std::unique_ptr<char[]> owned(text);
    return text;
}

} // namespace

TEST(DSPStatePropertyTest, ReadingLetsTheFilterWriteItsStateUnderTheLock) {
    CStatefulFilter filter;
    CStatePropertyLock lock;
    CDSPStateProperty property(&filter, &lock);
    // Building the property already makes the filter read a state once, so a level set before that
    // would be lost; the test sets its level afterwards.
    EXPECT_EQ(filter.state.reads, 1); // created from an empty document
    EXPECT_EQ(filter.state.level, -1);

    filter.state.level = 7;
    const std::string text = DataText(property.GetValue());
    EXPECT_NE(text.find("<Root level=\"7\"/>"), std::string::npos) << text;
    // One lock for the read during construction and one for GetValue. Equal counts show that both
    // were released.
    EXPECT_EQ(lock.locks, 2);
    EXPECT_EQ(lock.unlocks, 2);
}

TEST(DSPStatePropertyTest, SettingAClonedEarlierValueRestoresThatStateAndNotifies) {
    CStatefulFilter filter;
    CDSPStateProperty property(&filter, nullptr);
    filter.state.level = 3;
    // The clone keeps level 3 apart from the property's own value, so the later change to 9 does
    // not reach it. The null lock above shows that a property works without one.
    const std::unique_ptr<IDynamicPropertyValue> saved(property.GetValue().Clone());
    filter.state.level = 9;

    struct CCounter : Core::ICommand {
        void Execute() override { ++count; }
        int count = 0;
    } changed;
    property.GetValueChangedEvent().AppendListener(&changed);
    property.SetValue(*saved);
    property.SetValue(*saved); // never equal: each assignment is a change
    // The counter is declared after the property and so is destroyed first. It has to leave the
    // event before that.
    property.GetValueChangedEvent().RemoveListener(&changed);
    EXPECT_EQ(filter.state.level, 3);
    EXPECT_EQ(changed.count, 2);
    // A value is not even equal to itself, so no assignment is skipped as unchanged; this is why
    // the second SetValue above also notified.
    EXPECT_FALSE(saved->IsEqual(*saved));
}

TEST(DSPStatePropertyTest, AForeignValueLeavesTheFilterAlone) {
    CStatefulFilter filter;
    CDSPStateProperty property(&filter, nullptr);
    filter.state.level = 5;
    const int reads = filter.state.reads;
    // An object of another class with the same interface. It carries no filter state, so the
    // property must ignore it rather than let the filter read an empty document.
    const std::unique_ptr<IDynamicPropertyValue> empty(
        static_cast<IDynamicPropertyValue*>(Runtime::CreateObject(
            "{161949FE-1A10-44e5-80F6-0B946CA65F5B}", IDynamicPropertyValue::InterfaceGUID)));
    ASSERT_NE(empty, nullptr);
    property.SetValue(*empty);
    EXPECT_EQ(filter.state.reads, reads);
    EXPECT_EQ(filter.state.level, 5);
}

TEST(DSPStatePropertyValueTest, AnswersOnlyItsTwoStreamInterfaces) {
    CDSPStatePropertyValue value;
    // Reading is offered through const access only and writing through non-const access only.
    // Swapped requests, a null id and the value's own interface id all give null.
    EXPECT_NE(value.GetConstInterface(CDSPStatePropertyValue::kReadStreamGUID), nullptr);
    EXPECT_NE(value.GetInterface(CDSPStatePropertyValue::kWriteStreamGUID), nullptr);
    EXPECT_EQ(value.GetConstInterface(CDSPStatePropertyValue::kWriteStreamGUID), nullptr);
    EXPECT_EQ(value.GetInterface(CDSPStatePropertyValue::kReadStreamGUID), nullptr);
    EXPECT_EQ(value.GetInterface(nullptr), nullptr);
    EXPECT_EQ(value.GetConstInterface(IDynamicPropertyValue::InterfaceGUID), nullptr);
}

TEST(DSPStatePropertyValueTest, RoundTripsThroughATypedRecordOfItsRegisteredClass) {
    CDSPStatePropertyValue value;
    ASSERT_TRUE(value.GetStateData().WriteInt("level", 4));
    const std::string text = DataText(value);

    // The result is cast straight to the interface, so the interface id asked for must match the
    // type of the cast.
    std::unique_ptr<IDynamicPropertyValue> created(
        static_cast<IDynamicPropertyValue*>(Runtime::CreateObject(
            CDSPStatePropertyValue::ClassGUID, IDynamicPropertyValue::InterfaceGUID)));
    ASSERT_NE(created, nullptr);
    Serialization::CXmlDataObject document("Value", Serialization::CXmlDataObject::kAttributeMode);
    ASSERT_TRUE(value.Serialize(document));
    ASSERT_TRUE(created->DeSerialize(document));
    EXPECT_EQ(DataText(*created), text);
}

TEST(DSPStatePropertyValueTest, MalformedOrMissingDataEmptiesTheStateAndFailsOnCompleteStreams) {
    struct SCase {
        const char* data; // null: no "data" entry
        bool incremental;
        bool expected;
        bool keepsLevel;
    };
    // Malformed text empties the state on both kinds of stream, but only a complete stream reports
    // failure. A missing entry is an error there as well, whereas on an incremental stream it
    // means "unchanged": the read succeeds and level 4 survives.
    for (const SCase& c : {SCase{"<Root", false, false, false}, SCase{"<Root", true, true, false},
                           SCase{nullptr, false, false, false}, SCase{nullptr, true, true, true}}) {
        CDSPStatePropertyValue value;
        ASSERT_TRUE(value.GetStateData().WriteInt("level", 4));
        const CDataStream stream(c.data, c.incremental);
        EXPECT_EQ(value.DeSerialize(stream), c.expected) << (c.data ? c.data : "(none)");
        int level = 0;
        // ReadInt's result tells whether the entry is still there, which is how an emptied state
        // differs from a kept one.
        EXPECT_EQ(value.GetStateData().ReadInt("level", level), c.keepsLevel);
        // The state stays a usable "Root" document either way.
        EXPECT_NE(DataText(value).find("<Root"), std::string::npos);
    }
}
