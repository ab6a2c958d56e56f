/*
 * Checks a parameter description: its type, range, default and unit, and the converter and
 * position mapper that turn values into text and positions. Converters and mappers given to the
 * constructor become owned, the setters take a flag that decides ownership, and copies hold clones
 * of their own. Subclasses that count their instances make leaks and lost objects visible, and the
 * fixture expects all counts to be zero after each test. A notification counter shows which
 * setters fire always and which only on a change.
 */
#include "datamodel/info/ParamInfo.h"

#include "core/DynamicVector.h"
#include "datamodel/info/InfoTestSupport.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/ValueTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Tovik::DataModel::Objects;
using Tovik::Testing::CCountedFactory;
using Tovik::Testing::CNotificationCounter;
using Tovik::Testing::FactoryTag;

// Converters and mappers that count their live instances, to see who owns and deletes them.
class CCountedConverter : public CParamValueToText {
public:
    explicit CCountedConverter(const char* format = "%.3f")
        : CParamValueToText(format) {
        ++s_live;
    }
    // Written out because the implicit copy constructor would not raise the count, while the
    // destructor would still lower it. IParamValueToText is a virtual base, so this most derived
    // class has to initialise it itself.
    CCountedConverter(const CCountedConverter& other)
        : IParamValueToText()
        , CParamValueToText(other) {
        ++s_live;
    }
    ~CCountedConverter() override { --s_live; }
    IParamValueToText* Clone() const override { return new CCountedConverter(*this); }
    static inline int s_live = 0;
};

// Maps over the range it is given, which may differ from the range of the description that holds
// it.
class CCountedMapper : public CLinearPositionMapper {
public:
    CCountedMapper(double min, double max)
        : CLinearPositionMapper(2, min, max) {
        ++s_live;
    }
    CCountedMapper(const CCountedMapper& other)
        : IParamPositionMapper()
        , CLinearPositionMapper(other) {
        ++s_live;
    }
    ~CCountedMapper() override { --s_live; }
    IParamPositionMapper* Clone() const override { return new CCountedMapper(*this); }
    static inline int s_live = 0;
};

using Tovik::Testing::Text;

class ParamInfoTest : public ::testing::Test {
protected:
    // The counted objects in the test body are gone by now, so a count above zero is a leak and
    // one below zero a double deletion.
    void TearDown() override {
        EXPECT_EQ(CCountedConverter::s_live, 0);
        EXPECT_EQ(CCountedMapper::s_live, 0);
        EXPECT_EQ(CCountedFactory::s_live, 0);
    }
};

TEST_F(ParamInfoTest, MainConstructorStoresEverything) {
    CCountedFactory factory(3);
    CParamInfo info(2, -20, 20, 1, "In Gain", "dB", "c", new CCountedConverter,
                    new CCountedMapper(0, 40), &factory);
    EXPECT_EQ(info.GetType(), 2);
    EXPECT_EQ(info.GetMin(), -20);
    EXPECT_EQ(info.GetMax(), 20);
    EXPECT_EQ(info.GetDefault(), 1);
    EXPECT_STREQ(info.GetName(), "In Gain");
    EXPECT_STREQ(info.GetUnit(), "dB");
    EXPECT_STREQ(info.GetComment(), "c");
    EXPECT_EQ(Text(info, 2), "2.000");
    // The mapper's own range of 0 to 40 counts: 10 / 40 is 0.25. The description's range of -20 to
    // 20 would give 30 / 40, which is 0.75.
    EXPECT_DOUBLE_EQ(info.GetPositionMapper()->ValueToPosition(10), 0.25);
    EXPECT_EQ(FactoryTag(info.GetObjectsFactory()), 3);
    EXPECT_EQ(CCountedConverter::s_live, 1);
    EXPECT_EQ(CCountedMapper::s_live, 1);
}

// Without a converter the constructor picks one by type: 0, 1 and 3 print no decimals, while 2 and
// the other values tried print two. The choice is made once, so a later SetType does not change
// the text format.
TEST_F(ParamInfoTest, DefaultConverterFollowsTheTypeAtConstruction) {
    const struct {
        int type;
        const char* text;
    } cases[] = {{0, "3"}, {1, "3"}, {2, "3.00"}, {3, "3"}, {5, "3.00"}, {-1, "3.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(Text(CParamInfo(c.type, 0, 10, 0), 3.0), c.text) << c.type;

    CParamInfo info(1, 0, 10, 0);
    info.SetType(2); // the converter stays
    EXPECT_EQ(Text(info, 3.0), "3");
    CParamInfo empty;
    EXPECT_EQ(empty.GetType(), 2);
    EXPECT_STREQ(empty.GetUnit(), "");
    EXPECT_STREQ(empty.GetName(), "");
}

TEST_F(ParamInfoTest, NumericSettersNotifyOnlyOnChangeAndUnitAlways) {
    CParamInfo info(2, 0, 10, 5, "p", "Hz");
    CNotificationCounter counter(info.GetInfoChangedEvent());
    info.SetMin(0);
    info.SetMax(10);
    info.SetDefault(5);
    info.SetType(2);
    // Each setter received the value already stored, so none of them notified.
    EXPECT_EQ(counter.count, 0);
    info.SetUnit("Hz");
    EXPECT_EQ(counter.count, 1);
    info.SetUnit(info.GetUnit()); // its own buffer
    EXPECT_STREQ(info.GetUnit(), "Hz");
    info.SetMin(1);
    info.SetMax(11);
    info.SetDefault(6);
    info.SetType(1);
    // Two from SetUnit, which notifies even for equal text, and four from the numeric setters,
    // which now changed something.
    EXPECT_EQ(counter.count, 6);
    info.SetUnit(nullptr);
    EXPECT_STREQ(info.GetUnit(), "");
}

TEST_F(ParamInfoTest, BuiltInMapperFollowsTheRangeAndCopiesKeepTheirs) {
    CParamInfo info(2, 0, 10, 0);
    info.SetMax(20);
    // The built-in mapper takes up the new maximum: 5 / 20 is 0.25.
    EXPECT_DOUBLE_EQ(info.GetPositionMapper()->ValueToPosition(5), 0.25);
    CParamInfo copy(info);
    EXPECT_NE(copy.GetPositionMapper(), info.GetPositionMapper());
    // The built-in mapper now covers 10 to 20, so 15 lies at 5 / 10. The copy still covers 0 to 20
    // and gives 15 / 20.
    info.SetMin(10);
    EXPECT_DOUBLE_EQ(info.GetPositionMapper()->ValueToPosition(15), 0.5);
    EXPECT_DOUBLE_EQ(copy.GetPositionMapper()->ValueToPosition(15), 0.75);
    copy.SetMax(40); // the copy's mapper is a clone, no longer the built-in one
    EXPECT_DOUBLE_EQ(copy.GetPositionMapper()->ValueToPosition(15), 0.75);
    info.SetType(1);
    // The type reaches the built-in mapper too: 10 + 0.26 * 10 is 12.6, which type 1 rounds to 13.
    EXPECT_DOUBLE_EQ(info.GetPositionMapper()->PositionToValue(0.26), 13);
}

TEST_F(ParamInfoTest, ConverterAndMapperSettersReplaceAndRestoreDefaults) {
    CParamInfo info(1, 0, 10, 0);
    CNotificationCounter counter(info.GetInfoChangedEvent());
    auto* converter = new CCountedConverter;
    info.SetValueToText(converter, true);
    // The setter must notice that old and new are the same pointer; deleting the old one first
    // would leave it holding a dead converter.
    info.SetValueToText(converter, true); // the same converter stays alive
    EXPECT_EQ(CCountedConverter::s_live, 1);
    EXPECT_EQ(Text(info, 3), "3.000");

    // Declared after the description and so destroyed before it. That works because the converter
    // is replaced before the test ends.
    CCountedConverter borrowed("%.1f");
    info.SetValueToText(&borrowed, false); // the owned one goes
    // The one left is the borrowed converter.
    EXPECT_EQ(CCountedConverter::s_live, 1);
    info.SetValueToText(nullptr, true); // the default converter of the current type
    ASSERT_NE(info.GetValueToText(), nullptr);
    EXPECT_EQ(Text(info, 3), "3");

    info.SetPositionMapper(new CCountedMapper(0, 100), true);
    EXPECT_DOUBLE_EQ(info.GetPositionMapper()->ValueToPosition(50), 0.5);
    info.SetPositionMapper(nullptr, true); // back to the built-in mapper
    EXPECT_EQ(CCountedMapper::s_live, 0);
    ASSERT_NE(info.GetPositionMapper(), nullptr);
    // The built-in mapper still has the range 0 to 10, so 5 lies in the middle.
    EXPECT_DOUBLE_EQ(info.GetPositionMapper()->ValueToPosition(5), 0.5);
    // Four converter calls and two mapper calls. Each notifies, even the one that passed the same
    // converter again.
    EXPECT_EQ(counter.count, 6);
}

TEST_F(ParamInfoTest, SetCopiesEverythingAsOwnedClones) {
    CCountedFactory factory(1);
    CParamInfo source(2, 20, 22000, 400, "Lo Freq", "Hz", "c", new CCountedConverter,
                      new CLogPositionMapper(2, 20, 22000), &factory);
    CCountedFactory other(2);
    // Differs from the source in every property, so a property that Set missed would show below.
    CParamInfo target(1, 0, 1, 0, "t", "u", "tc", nullptr, nullptr, &other);
    CNotificationCounter counter(target.GetInfoChangedEvent());
    target.Set(source);
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(target.IsEqual(source));
    EXPECT_EQ(target.GetType(), 2);
    EXPECT_EQ(target.GetMin(), 20);
    EXPECT_EQ(target.GetMax(), 22000);
    EXPECT_EQ(target.GetDefault(), 400);
    EXPECT_STREQ(target.GetUnit(), "Hz");
    EXPECT_EQ(FactoryTag(target.GetObjectsFactory()), 1);
    EXPECT_NE(target.GetValueToText(), source.GetValueToText());
    // One converter in the source and its clone in the target.
    EXPECT_EQ(CCountedConverter::s_live, 2);
    // The clone must keep the concrete class: a linear mapper here would place the values between
    // the ends differently.
    ASSERT_NE(dynamic_cast<const CLogPositionMapper*>(target.GetPositionMapper()), nullptr);
    EXPECT_NE(target.GetPositionMapper(), source.GetPositionMapper());
    EXPECT_DOUBLE_EQ(target.GetPositionMapper()->ValueToPosition(22000), 1);

    target.Set(target); // from itself: nothing lost
    EXPECT_STREQ(target.GetUnit(), "Hz");
    EXPECT_EQ(Text(target, 2), "2.000");
    EXPECT_EQ(counter.count, 2);
}

TEST_F(ParamInfoTest, CopyParamPropertiesKeepsTheFactory) {
    CCountedFactory mine(5);
    CCountedFactory theirs(6);
    CParamInfo source(2, 0, 1, 0, "s", nullptr, nullptr, nullptr, nullptr, &theirs);
    CParamInfo target(1, 0, 9, 0, "t", nullptr, nullptr, nullptr, nullptr, &mine);
    // Takes over the parameter's properties, such as name and range, but leaves the target's own
    // factory with tag 5. Set, called next, replaces the factory as well.
    target.CopyParamProperties(source);
    EXPECT_STREQ(target.GetName(), "s");
    EXPECT_EQ(target.GetMax(), 1);
    EXPECT_EQ(FactoryTag(target.GetObjectsFactory()), 5);
    target.Set(source);
    EXPECT_EQ(FactoryTag(target.GetObjectsFactory()), 6);
}

TEST_F(ParamInfoTest, CopiesThroughTheReadOnlyInterfaceAndInVectors) {
    CParamInfo source(0, 0, 1, 1, "Locked", nullptr, "c", new CCountedConverter);
    // The cast rules out the copy constructor, so the properties are read through the interface.
    CParamInfo fromInterface(static_cast<const IConstParamInfo&>(source));
    EXPECT_TRUE(fromInterface.IsEqual(source));
    EXPECT_EQ(fromInterface.GetType(), 0);
    EXPECT_EQ(fromInterface.GetDefault(), 1);
    EXPECT_EQ(Text(fromInterface, 1), "1.000");

    Tovik::Core::TDynamicVector<CParamInfo, Tovik::Core::CStepGrowthStrategy,
                                Tovik::Core::TEqualOperatorCopier>
        table(2);
    table[1] = source;
    // Growing the table must carry element 1 along with its name and converter. The added element
    // is default constructed, which gives type 2.
    table.SetSize(3, false);
    EXPECT_STREQ(table[1].GetName(), "Locked");
    EXPECT_EQ(Text(table[1], 1), "1.000");
    EXPECT_EQ(table[2].GetType(), 2);
}

// Value and unit are joined by a space. Without a unit the space is left out as well, so the
// second text is just "1".
TEST_F(ParamInfoTest, DisplayTextAddsTheUnit) {
    const auto text = [](const IConstParamInfo& info, double value) {
        // The text comes back as an array that the caller must free with delete[].
        char* raw = Tovik::DataModel::ParamValueToText(value, info);
        std::string result = raw;
        delete[] raw;
        return result;
    };
    EXPECT_EQ(text(CParamInfo(2, 0, 100, 0, "Position", "%"), 42), "42.00 %");
    EXPECT_EQ(text(CParamInfo(1, 0, 1, 0, "Mode"), 1), "1");
}

} // namespace
