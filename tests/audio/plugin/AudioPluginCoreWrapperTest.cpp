/*
 * Checks how a core wrapper keeps its bypass flag in step with parameter 0 and passes other
 * requests on to the filter. The fixture builds a wrapper over a test filter and a two-entry
 * parameter list, with no editor and no presets, and registers a counting listener for bypass
 * changes. The tests then change the bypass through the processor or through the parameter and
 * compare flag, parameter value and count. The count adds up over a test, so its steps depend on
 * their order.
 */
#include "audio/plugin/AudioPluginCoreWrapper.h"

#include "audio/dsp/filter/TestFilter.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "serialization/EmptyDataObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tovik;
using Audio::Plugin::AudioPluginCore;
using Audio::Plugin::CAudioPluginCoreWrapper;

namespace {

// The instance's parameter list: master bypass, then one filter parameter.
class CWrapperParams : public virtual Audio::Plugin::IAudioPluginParams {
public:
    CWrapperParams() {
        for (int i = 0; i < 2; ++i) {
            auto& param =
                m_params.emplace_back(std::make_unique<DataModel::Objects::CMTCaptureParam>());
            param->m_info = DataModel::Objects::CParamInfo(2, 0, 1, 0, i == 0 ? "Bypass" : "P");
        }
    }
    int GetCount() const override { return static_cast<int>(m_params.size()); }
    const DataModel::ICaptureParam* GetItem(int index) const override {
        return m_params[index].get();
    }
    DataModel::ICaptureParam* GetItem(int index) override { return m_params[index].get(); }

private:
    std::vector<std::unique_ptr<DataModel::Objects::CMTCaptureParam>> m_params;
};

struct CCounter : Core::ICommand {
    void Execute() override { ++count; }
    int count = 0;
};

class CoreWrapperTest : public ::testing::Test {
protected:
    // The listener is registered by address, so the destructor takes it out again while both the
    // counter and the wrapper still exist.
    CoreWrapperTest() { m_processor.GetBypassChangedEvent()->AppendListener(&changed); }
    ~CoreWrapperTest() override { m_processor.GetBypassChangedEvent()->RemoveListener(&changed); }

    DataModel::ICaptureParam& Bypass() { return *params.GetItem(0); }

    Testing::CTestFilter filter;
    CWrapperParams params;
    // The wrapper receives the addresses of the filter and the parameters, so both are declared
    // before it. The processor reference below reaches into the wrapper and has to follow it.
    CAudioPluginCoreWrapper wrapper{AudioPluginCore{&filter, nullptr, &params}};
    Audio::Plugin::IAudioProcessor& m_processor = *wrapper.GetAudioProcessor();
    CCounter changed;
};

} // namespace

TEST_F(CoreWrapperTest, SetBypassSetsTheMasterParameterAndFiresOncePerChange) {
    m_processor.SetBypass(true);
    EXPECT_DOUBLE_EQ(Bypass().GetValue(), 1.0);
    EXPECT_TRUE(m_processor.IsBypassed());
    EXPECT_EQ(changed.count, 1);
    m_processor.SetBypass(true);
    EXPECT_EQ(changed.count, 1);
    m_processor.SetBypass(false);
    EXPECT_DOUBLE_EQ(Bypass().GetValue(), 0.0);
    EXPECT_EQ(changed.count, 2);
}

TEST_F(CoreWrapperTest, BypassFollowsTheParameterAboveOneHalf) {
    struct SCase {
        double value;
        bool bypassed;
        int fired;
    };
    // 0.7 lies above one half and fires once; 0.9 stays on the same side, so the count remains 1;
    // 0.5 itself is not above one half, so the bypass ends and the count becomes 2.
    for (const SCase& c : {SCase{0.7, true, 1}, SCase{0.9, true, 1}, SCase{0.5, false, 2}}) {
        Bypass().SetValue(c.value);
        EXPECT_EQ(m_processor.IsBypassed(), c.bypassed) << c.value;
        EXPECT_EQ(changed.count, c.fired) << c.value;
    }
    // The processor's index 0 is the same master parameter: going from 0.5 to 1.0 is the third
    // change. The two indices outside the list must leave the count at 3.
    m_processor.SetParamValue(0, 1.0);
    EXPECT_TRUE(m_processor.IsBypassed());
    m_processor.SetParamValue(2, 1.0); // past the end: ignored
    m_processor.SetParamValue(-1, 1.0);
    EXPECT_EQ(changed.count, 3);
}

TEST(CoreWrapperCreationTest, StartsUnbypassedWhateverTheParameterAndForwardsToTheFilter) {
    Testing::CTestFilter filter;
    CWrapperParams params;
    // The value is set before the wrapper exists, so the wrapper has seen no change and starts
    // unbypassed in spite of the 1.0.
    params.GetItem(0)->SetValue(1.0);
    CAudioPluginCoreWrapper wrapper(AudioPluginCore{&filter, nullptr, &params});
    Audio::Plugin::IAudioProcessor& processor = *wrapper.GetAudioProcessor();
    EXPECT_FALSE(processor.IsBypassed());
    EXPECT_EQ(processor.GetProcessInfo(), filter.GetProcessInfo());
    EXPECT_EQ(processor.GetLatency(), filter.GetLatency());
    EXPECT_EQ(processor.GetParams(), &params);
    EXPECT_EQ(wrapper.GetProductInfo(), &filter.GetProductInfo());
    EXPECT_EQ(wrapper.GetEditor(), nullptr);
    EXPECT_EQ(wrapper.GetPresets(), nullptr);
    EXPECT_EQ(wrapper.GetPresetFileLoader(), nullptr);
    EXPECT_EQ(wrapper.GetPresetFileSaver(), nullptr);
    const Serialization::CEmptyDataObject stream(false);
    EXPECT_FALSE(wrapper.DeSerialize(stream)); // no state given
}
