/*
 * Checks that a custom property description owns a private copy of its default value, whichever
 * way it was filled. CNumber is a value that can be compared by content, and CNumberInfo is a
 * foreign description that offers one as its default. The tests construct, copy, assign and set
 * descriptions from each other, then look for a default that is equal but lives at another
 * address.
 */
#include "datamodel/info/CustomPropertyInfo.h"

#include "InfoTestSupport.h"
#include "math/functions/EmptyDynamicPropertyValue.h"

#include <gtest/gtest.h>

#include <string_view>

using Tovik::DataModel::Objects::CCustomPropertyInfo;
using Tovik::DataModel::Objects::CEmptyDynamicPropertyValue;
using Tovik::DataModel::Objects::IConstCustomPropertyInfo;
using Tovik::DataModel::Objects::IDynamicPropertyValue;
using Tovik::Testing::CCountedFactory;
using Tovik::Testing::CNotificationCounter;
using Tovik::Testing::FactoryTag;

namespace {

// A property value with a number, so that copies of a default can be told apart from the empty
// value.
class CNumber : public virtual IDynamicPropertyValue {
public:
    // Serves as the key by which IsEqual recognises another CNumber.
    static constexpr const char* ClassGUID = "{0C7D14A5-2E55-4F0B-A0E1-6A8B4C1D2E3F}";
    explicit CNumber(int number)
        : m_number(number) {}
    // Compares the text of the GUID, not the pointer, and gives null for a null or different one.
    // The result is the address of a CNumber and must be cast back to exactly that type, as
    // IsEqual does, since with a virtual base other types may lie at another address.
    const void* GetConstInterface(const char* guid) const override {
        return guid && std::string_view(guid) == ClassGUID ? this : nullptr;
    }
    void* GetInterface(const char*) override { return nullptr; }
    IDynamicPropertyValue* Clone() const override { return new CNumber(m_number); }
    bool IsEqual(const IDynamicPropertyValue& other) const override {
        // A value of another class answers null here and so counts as unequal.
        auto* number = static_cast<const CNumber*>(other.GetConstInterface(ClassGUID));
        return number && number->m_number == m_number;
    }
    const char* GetClassGUID() const override { return ClassGUID; }
    // Nothing is written or read: these tests do not store the number.
    bool Serialize(Tovik::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Tovik::Serialization::IReadDataStream&) override { return true; }

private:
    int m_number;
};

// A description whose default is a number, standing for the descriptions of other classes.
class CNumberInfo : public Tovik::DataModel::CObjectInfo, public virtual IConstCustomPropertyInfo {
public:
    explicit CNumberInfo(int number)
        : CObjectInfo("state", "dsp", nullptr)
        , m_default(number) {}
    const IDynamicPropertyValue& GetDefault() const override { return m_default; }

private:
    CNumber m_default;
};

} // namespace

TEST(CustomPropertyInfo, NewDescriptionDefaultsToAnEmptyValue) {
    const CCustomPropertyInfo info("property", nullptr);
    const IDynamicPropertyValue& value = info.GetDefault();
    // The empty value answers to its own class GUID with its own address, but not to the general
    // interface GUID checked next.
    EXPECT_EQ(value.GetConstInterface(CEmptyDynamicPropertyValue::ClassGUID), &value);
    EXPECT_EQ(value.GetConstInterface(IDynamicPropertyValue::InterfaceGUID), nullptr);
    EXPECT_TRUE(value.IsEqual(CEmptyDynamicPropertyValue()));
    EXPECT_FALSE(value.IsEqual(CNumber(0)));
}

TEST(CustomPropertyInfo, CopiesCloneTheDefaultAndTheFactory) {
    const CNumberInfo source(5);
    const CCustomPropertyInfo built(static_cast<const IConstCustomPropertyInfo&>(source));
    EXPECT_STREQ(built.GetName(), "state");
    EXPECT_STREQ(built.GetComment(), "dsp");
    // A different address together with an equal value shows a clone, not a shared reference.
    EXPECT_NE(&built.GetDefault(), &source.GetDefault());
    EXPECT_TRUE(built.GetDefault().IsEqual(CNumber(5)));

    const CCustomPropertyInfo copy(built);
    EXPECT_NE(&copy.GetDefault(), &built.GetDefault());
    EXPECT_TRUE(copy.GetDefault().IsEqual(CNumber(5)));

    CCountedFactory factory(3);
    CCustomPropertyInfo withFactory("other", nullptr, &factory);
    CCustomPropertyInfo info;
    CNotificationCounter changes(info.GetInfoChangedEvent());
    info = withFactory;
    EXPECT_EQ(FactoryTag(info.GetObjectsFactory()), 3);
    EXPECT_STREQ(info.GetName(), "other");
    info.Set(source); // a source without factory removes it
    EXPECT_EQ(info.GetObjectsFactory(), nullptr);
    EXPECT_TRUE(info.GetDefault().IsEqual(CNumber(5)));
    // One notification for the assignment and one for Set.
    EXPECT_EQ(changes.count, 2);
}

TEST(CustomPropertyInfo, SetFromItselfKeepsAnEqualDefault) {
    // The source is a temporary that dies at the end of this statement, so the checks below hold
    // only if its default was cloned.
    CCustomPropertyInfo info(static_cast<const IConstCustomPropertyInfo&>(CNumberInfo(9)));
    CNotificationCounter changes(info.GetInfoChangedEvent());
    // The default is both the source and the value being replaced, so it must be cloned before the
    // old one is deleted.
    info.Set(static_cast<const IConstCustomPropertyInfo&>(info));
    EXPECT_TRUE(info.GetDefault().IsEqual(CNumber(9)));
    EXPECT_STREQ(info.GetName(), "state");
    EXPECT_EQ(changes.count, 1);
}
