/*
 * Checks the glue between a host and the DSP code: mapping controller positions to parameter
 * values and back, completing channel counts, detecting side chains, connecting dynamic objects
 * and resolving path attributes. The mapping tests feed a fixed setting and a parameter
 * description into the two mapping functions and compare both directions. The connection tests use
 * a target that logs the connect calls it receives, so that both the set of calls and their order
 * can be compared. The model factory lender is a process-wide registration, which is why the test
 * that sets one also removes it again.
 */
#include "audio/dsp/HostGlue.h"

#include "audio/dsp/AudioInit.h"
#include "audio/dsp/ConnectInterfaces.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/midi/MIDICCSetting.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/info/ObjectInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/PositionMapper.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::Audio::DSP;
using DataModel::Objects::CLogPositionMapper;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::EParamValueCurve;

namespace {

// A setting with only the values the mapping reads.
class CSetting : public Audio::Plugin::IMIDICCSetting {
public:
    // The curve comes in as a plain int so that the case tables can list numbers; the cast happens
    // once, here.
    CSetting(double min, double max, int curve = DataModel::Objects::kParamValueCurveLinear)
        : m_min(min)
        , m_max(max)
        , m_curve(static_cast<EParamValueCurve>(curve)) {}

    void SetMIDIEnabled(bool) override {}
    bool IsMIDIEnabled() const override { return true; }
    int GetType() const override { return 0; }
    void SetType(int) override {}
    int GetChannel() const override { return 0; }
    void SetChannel(int) override {}
    int GetNumber() const override { return 0; }
    void SetNumber(int) override {}
    void SetAutomationEnabled(bool) override {}
    bool IsAutomationEnabled() const override { return true; }
    EParamValueCurve GetCurve() const override { return m_curve; }
    void SetCurve(EParamValueCurve) override {}
    double GetMin() const override { return m_min; }
    void SetMin(double) override {}
    double GetMax() const override { return m_max; }
    void SetMax(double) override {}
    Core::IEventProvider* GetChangedEvent() override { return nullptr; }

private:
    // Fixed at construction: the setters above do nothing, so a setting cannot change while a test
    // runs.
    double m_min;
    double m_max;
    EParamValueCurve m_curve;
};

// No position mapper is passed, so positions and values are proportional: with 0 to 10, position
// 0.5 stands for 5.
CParamInfo LinearParam(double min, double max) {
    return CParamInfo(2, min, max, min);
}

// The mapper gets the same ends as the parameter itself, so both agree that position 0 is 20 and
// position 1 is 20000. It is created here and handed over; nothing in the tests deletes it.
CParamInfo FrequencyParam() {
    return CParamInfo(2, 20.0, 20000.0, 1000.0, "Freq", "Hz", nullptr, nullptr,
                      new CLogPositionMapper(2, 20.0, 20000.0));
}

} // namespace

TEST(ControlMapping, RangeAndCurveMapBothWays) {
    struct Case {
        const char* label;
        double min, max;
        int curve;
        double normalized, value;
    };
    // The parameter runs from 0 to 10 in each case. The curve is applied first and the setting's
    // range after it: curve 8 turns 0.5 into 0.25 and then into 2.5. An inverted range simply has
    // a negative width, 10 + 0.25 * (0 - 10) = 7.5, and the partial range gives 2 + 0.5 * 2 = 3.
    const Case cases[] = {
        {"linear", 0, 10, 6, 0.5, 5.0},
        {"square curve", 0, 10, 8, 0.5, 2.5},
        {"inverted range", 10, 0, 6, 0.25, 7.5},
        {"part of the range", 2, 4, 6, 0.5, 3.0},
    };
    const CParamInfo info = LinearParam(0, 10);
    // Each row is checked in both directions, so a change to the forward mapping has to be matched
    // by its inverse.
    for (const Case& c : cases) {
        const CSetting setting(c.min, c.max, c.curve);
        EXPECT_DOUBLE_EQ(NormalizedToParamValue(info, setting, c.normalized), c.value) << c.label;
        EXPECT_DOUBLE_EQ(ParamValueToNormalized(info, setting, c.value), c.normalized) << c.label;
    }
}

TEST(ControlMapping, NormalizedValuesOutsideTheRangeClampOnTheWayBackOnly) {
    const CParamInfo info = LinearParam(0, 10);
    const CSetting setting(0, 10, 8); // square: the inverse is the square root
    // 1.2 squared is 1.44, and times 10 that is 14.4, beyond the parameter's own maximum of 10.
    EXPECT_DOUBLE_EQ(NormalizedToParamValue(info, setting, 1.2), 14.4); // not clamped
    // 12 lies at position 1.2 of the range and is cut to 1.
    EXPECT_DOUBLE_EQ(ParamValueToNormalized(info, setting, 12.0), 1.0);
    // -3 lies at position -0.3. The clamp has to come before the square root, which would turn a
    // negative position into NaN.
    EXPECT_DOUBLE_EQ(ParamValueToNormalized(info, setting, -3.0), 0.0);
    // NaN must not pass through: it ends up at the upper limit.
    EXPECT_DOUBLE_EQ(ParamValueToNormalized(info, setting, std::nan("")), 1.0);
    // With equal ends the position is not scaled: the position's offset from the end's, clamped.
    const CSetting flat(4, 4, 8);
    // 4.25 is position 0.425 of the parameter and the range end 4 is position 0.4. The offset
    // 0.025 then goes through the inverse curve, the square root. No division by the zero width
    // takes place.
    EXPECT_DOUBLE_EQ(ParamValueToNormalized(info, flat, 4.25), std::sqrt(0.025));
    EXPECT_DOUBLE_EQ(ParamValueToNormalized(info, flat, 9.0), std::sqrt(0.5));
    // 15 is position 1.5, so the offset is 1.1 and is cut to 1. Clamping the position to 1
    // beforehand would leave an offset of 0.6 and a smaller result.
    EXPECT_DOUBLE_EQ(ParamValueToNormalized(info, flat, 15.0), 1.0);
}

TEST(ControlMapping, LogarithmicParameterMapsGeometrically) {
    const CParamInfo info = FrequencyParam();
    const CSetting setting(20.0, 20000.0);
    // The absolute tolerance is tighter here than at the upper end, where the values are a
    // thousand times larger and so is their rounding error.
    EXPECT_NEAR(NormalizedToParamValue(info, setting, 0.0), 20.0, 1e-9);
    EXPECT_NEAR(NormalizedToParamValue(info, setting, 1.0), 20000.0, 1e-6);
    // The ends have a ratio of 1000, so position p gives 20 * 1000^p. The position 64/127 is that
    // of the middle value of a 7-bit controller.
    EXPECT_NEAR(NormalizedToParamValue(info, setting, 64.0 / 127.0),
                20.0 * std::pow(1000.0, 64.0 / 127.0), 1e-6);
    // Halfway lies the geometric mean, about 632.5, and not the arithmetic mean of 10010.
    EXPECT_NEAR(NormalizedToParamValue(info, setting, 0.5), std::sqrt(20.0 * 20000.0), 1e-6);
}

TEST(ControlMapping, RangeEndsOutsideTheParameterNeverReachTheLogarithm) {
    // Ends that a document may carry: zero and negatives have no logarithm, NaN none at all.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double min, max, atZero, atOne;
    };
    // Ends outside the parameter's 20 to 20000 are replaced by its nearest end: -5 becomes 20 and
    // 1e9 becomes 20000. A NaN minimum becomes 20 and a NaN maximum 20000, while ends inside, such
    // as 100 and 1000, stay as they are.
    const Case cases[] = {
        {0.0, 20000.0, 20.0, 20000.0}, {-5.0, 1000.0, 20.0, 1000.0}, {nan, nan, 20.0, 20000.0},
        {100.0, 1e9, 100.0, 20000.0},  {-inf, inf, 20.0, 20000.0},
    };
    const CParamInfo info = FrequencyParam();
    for (const Case& c : cases) {
        const CSetting setting(c.min, c.max);
        EXPECT_NEAR(NormalizedToParamValue(info, setting, 0.0), c.atZero, 1e-6) << c.min;
        EXPECT_NEAR(NormalizedToParamValue(info, setting, 1.0), c.atOne, 1e-6) << c.max;
        // Only the bounds matter here, since the exact position differs with each range. A NaN
        // result would fail both comparisons and so the test.
        const double back = ParamValueToNormalized(info, setting, 500.0);
        EXPECT_TRUE(back >= 0.0 && back <= 1.0) << c.min << " " << c.max;
    }
}

TEST(ControlMapping, AllocatesNothing) {
    const CParamInfo info = FrequencyParam();
    const CSetting setting(20.0, 20000.0, 0);
    // Counting starts after the parameter and the setting exist, because building the mapper
    // allocates.
    Testing::CAllocationCounter counter;
    double sum = 0.0;
    // Covers all 128 values of a 7-bit controller, each mapped forth and back.
    for (int v = 0; v <= 127; ++v)
        sum +=
            ParamValueToNormalized(info, setting, NormalizedToParamValue(info, setting, v / 127.0));
    EXPECT_EQ(counter.GetCount(), 0u);
    // Using the sum gives the loop a visible result, so the calls cannot be dropped as unused
    // work.
    EXPECT_GT(sum, 0.0);
}

TEST(ChannelCounts, MissingSidesAreCompleted) {
    struct Case {
        int inputs, outputs, expectedInputs, expectedOutputs;
    };
    // With neither side given both become 2. A single missing side takes the count of the other,
    // so 3 inputs without outputs become 3 and 3. Counts that are both given stay, even when they
    // differ.
    const Case cases[] = {{0, 0, 2, 2}, {0, 1, 1, 1}, {3, 0, 3, 3}, {1, 2, 1, 2}};
    for (const Case& c : cases) {
        int inputs = c.inputs;
        int outputs = c.outputs;
        CompleteChannelCounts(inputs, outputs);
        EXPECT_EQ(inputs, c.expectedInputs) << c.inputs << "/" << c.outputs;
        EXPECT_EQ(outputs, c.expectedOutputs) << c.inputs << "/" << c.outputs;
    }
    // Starting from -1 shows that both results are written and not merely left alone.
    int inputs = -1;
    int outputs = -1;
    // The counts read from a configuration are completed in the same way: 0 inputs with 6 outputs
    // read as 6 and 6.
    GetChannelCounts(CIOConfiguration(0, 6), inputs, outputs);
    EXPECT_EQ(inputs, 6);
    EXPECT_EQ(outputs, 6);
}

TEST(SideChain, MoreThanOneInputBusAndTheAlternativesDecide) {
    CIOConfiguration sideChained(4, 2);
    CIOConfiguration::CBusInfos busses(2);
    busses[0] = CBusInfo(2, "Main", 0);
    busses[1] = CBusInfo(2, "Side", 2);
    sideChained.AssignInputBusses(busses);
    EXPECT_TRUE(HasSideChainInput(sideChained));
    // The channel count alone does not make a side chain: the same 4 inputs without the two
    // assigned busses answer no.
    EXPECT_FALSE(HasSideChainInput(CIOConfiguration(4, 2)));

    // Without alternatives the own configuration answers.
    CProcessInfo own(2, 2);
    EXPECT_FALSE(SupportsSideChainInput(own));
    own.AssignInputBusses(busses);
    EXPECT_TRUE(SupportsSideChainInput(own));

    // With alternatives only they answer, whatever the own configuration has.
    own.GetIOConfigurations().SetSize(1, false);
    // The own configuration still has its two input busses, yet the single alternative without a
    // side chain decides.
    own.GetIOConfigurations()[0] = CIOConfiguration(2, 2);
    EXPECT_FALSE(SupportsSideChainInput(own));
    own.GetIOConfigurations().SetSize(2, false);
    own.GetIOConfigurations()[1] = sideChained;
    // One alternative with a second input bus is enough.
    EXPECT_TRUE(SupportsSideChainInput(own));
}

namespace {

// A dynamic object that answers the connect interfaces it was built with and records each call.
class CTarget : public Runtime::IDynamicObject,
                public Audio::Plugin::IMetadataConnect,
                public Audio::Plugin::IPreferencesConnect,
                public IAudioInit {
public:
    // The names are those tested in GetInterface. Leaving one out makes the object behave as if it
    // did not implement that interface, although the class does.
    explicit CTarget(std::vector<std::string> answered)
        : m_answered(std::move(answered)) {}

    // The cast does no harm because the lookup changes no member; both variants give the same
    // answers.
    const void* GetConstInterface(const char* guid) const override {
        return const_cast<CTarget*>(this)->GetInterface(guid);
    }
    void* GetInterface(const char* guid) override {
        // An interface is answered when the GUID text matches and its name was listed at
        // construction. The GUIDs are compared by content, not by pointer.
        auto answers = [&](const char* name, const char* interfaceGuid) {
            return std::strcmp(guid, interfaceGuid) == 0 &&
                   std::find(m_answered.begin(), m_answered.end(), name) != m_answered.end();
        };
        // The casts below are needed: each base has its own place inside the object, and the
        // caller gets only a void pointer. Returning plain this would hand out the wrong address
        // for a base that does not come first.
        if (answers("metadata", Runtime::TTypeInfoTraits<IMetadataConnect>::GUID))
            return static_cast<IMetadataConnect*>(this);
        if (answers("preferences", Runtime::TTypeInfoTraits<IPreferencesConnect>::GUID))
            return static_cast<IPreferencesConnect*>(this);
        if (answers("init", Runtime::TTypeInfoTraits<IAudioInit>::GUID))
            return static_cast<IAudioInit*>(this);
        return nullptr;
    }

    void ConnectMetadata(Runtime::INamedObjectsFactory& metadata) override {
        m_calls.push_back("metadata");
        m_metadata = &metadata;
    }
    void DisconnectMetadata() override {}
    void ConnectPreferences(Runtime::INamedObjectsFactory& namedObjects) override {
        m_calls.push_back("preferences");
        m_namedObjects = &namedObjects;
    }
    void DisconnectPreferences() override {}
    // The record is copied, so the test can read the values after the call has returned.
    void Init(const CAudioSettingsRecord& settings) override {
        m_calls.push_back("init");
        m_settings = settings;
    }

    std::vector<std::string> m_answered;
    std::vector<std::string> m_calls;
    // These stay null until the matching connect call; the tests compare the addresses and never
    // call through them.
    Runtime::INamedObjectsFactory* m_metadata = nullptr;
    Runtime::INamedObjectsFactory* m_namedObjects = nullptr;
    CAudioSettingsRecord m_settings;
};

// Creates nothing and names nothing: the tests only need distinct objects whose addresses they can
// recognize.
class CFactory : public Runtime::IClonableNamedObjectsFactory {
public:
    void* CreateObject(const char*, const char*) override { return nullptr; }
    bool DestroyObject(void*, const char*) override { return false; }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override { return nullptr; }
    IClonableNamedObjectsFactory* Clone() const override { return new CFactory; }
};

} // namespace

TEST(ConnectDynamicObject, ConnectsEachAnsweredInterfaceInOrder) {
    DataModel::CObjectInfo description;
    // The pointer is kept for the address comparison below. The factory is handed to the
    // description, and the test does not delete it.
    auto* factory = new CFactory;
    description.AttachObjectsFactory(factory, true);
    CFactory namedObjects;
    CAudioSettingsRecord settings{48000.0, 512, 2, 2, 1, 1};

    CTarget all({"metadata", "preferences", "init"});
    ConnectDynamicObject(all, &description, &namedObjects, &settings);
    EXPECT_EQ(all.m_calls, (std::vector<std::string>{"metadata", "preferences", "init"}));
    EXPECT_EQ(all.m_metadata, factory);
    EXPECT_EQ(all.m_namedObjects, &namedObjects);
    EXPECT_EQ(all.m_settings.sampleRate, 48000.0);
    EXPECT_EQ(all.m_settings.maxBlockSize, 512);

    // What is not given, or not answered, is skipped; a description without a factory has no
    // metadata to connect.
    CTarget some({"metadata", "init"});
    // Preferences are given but not answered, and init is answered but has no settings, which
    // leaves metadata as the single call.
    ConnectDynamicObject(some, &description, &namedObjects, nullptr);
    EXPECT_EQ(some.m_calls, std::vector<std::string>{"metadata"});
    DataModel::CObjectInfo bare;
    CTarget again({"metadata", "preferences", "init"});
    // Here the object answers all three, but only the settings are there to be passed on.
    ConnectDynamicObject(again, &bare, nullptr, &settings);
    EXPECT_EQ(again.m_calls, std::vector<std::string>{"init"});
}

namespace {

// The lender is a plain function without state of its own, so its factory and its call counter
// live at namespace level.
CFactory g_lentFactory;
int g_lendings = 0;

// The lender does not return a factory but passes it to the command. The target is therefore
// connected inside Execute, before the lender returns.
void LendFactory(AppEngine::ISkinModel&,
                 Core::TIArgCommand<Runtime::INamedObjectsFactory&>& connect) {
    ++g_lendings;
    connect.Execute(g_lentFactory);
}

} // namespace

TEST(ConnectDynamicObject, ModelObjectsComeFromTheRegisteredLender) {
    // Any address stands for a model: only the lender looks at it.
    auto* model = reinterpret_cast<AppEngine::ISkinModel*>(&g_lendings);
    // The skin floor of the library registered its own lender when the library loaded.
    SetModelProxyFactoryLender(nullptr);
    CTarget before({"preferences"});
    ConnectDynamicObjectToModel(before, nullptr, model, nullptr);
    EXPECT_TRUE(before.m_calls.empty()); // no skin model layer: no named objects

    SetModelProxyFactoryLender(LendFactory);
    CTarget target({"preferences"});
    // The call goes from the model to the registered lender, from there through the command, and
    // ends in the target's ConnectPreferences.
    ConnectDynamicObjectToModel(target, nullptr, model, nullptr);
    EXPECT_EQ(target.m_namedObjects, &g_lentFactory);
    EXPECT_EQ(g_lendings, 1);
    CTarget withoutModel({"preferences"});
    ConnectDynamicObjectToModel(withoutModel, nullptr, nullptr, nullptr);
    EXPECT_TRUE(withoutModel.m_calls.empty());
    // Without a model the lender is not even asked, so the count stays at 1.
    EXPECT_EQ(g_lendings, 1);
    // Leaves no lender behind for tests that run later in the same process.
    SetModelProxyFactoryLender(nullptr);
}

TEST(PathAttribute, RelativePathsGoUnderTheBaseAndAbsoluteOnesStay) {
    struct Case {
        const char* text;
        const char* base;
        const char* expected;
    };
    // A relative text is appended to the base and the whole is then normalized: /data/skins/ with
    // ..\img\a.png loses the skins step and its backslashes. An absolute text ignores the base but
    // is still normalized. An empty or null base leaves the text as it is, and an empty text
    // yields the base.
    const Case cases[] = {
        {"skins/../img/a.png", "/data", "/data/img/a.png"},
        {"/x/./y.png", "/data", "/x/y.png"},
        {"..\\img\\a.png", "/data/skins/", "/data/img/a.png"},
        {"img/a.png", "", "img/a.png"},
        {"img/a.png", nullptr, "img/a.png"},
        {"", "/data", "/data"},
    };
    for (const Case& c : cases) {
        Containers::CNamedAttributes attributes;
        attributes.SetAttribute("file", c.text);
        // The caller owns the returned array and has to release it with delete[], hence the array
        // form of unique_ptr.
        std::unique_ptr<char[]> path(GetPathAttribute(attributes, "file", c.base));
        ASSERT_NE(path, nullptr) << c.text;
        EXPECT_STREQ(path.get(), c.expected) << c.text;
    }
    Containers::CNamedAttributes empty;
    // A missing attribute gives null, unlike an attribute with empty text, which gives the base
    // path.
    EXPECT_EQ(GetPathAttribute(empty, "file", "/data"), nullptr);
}
