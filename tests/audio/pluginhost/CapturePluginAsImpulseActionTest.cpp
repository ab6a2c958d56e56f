/*
 * Exercises the capture of a plug-in's impulse response on two levels. The first tests hand a
 * scripted processor to RenderImpulseResponse, then read back both the WAV file and the
 * processor's own counters of blocks, impulses, resumes and suspends. The later tests link an
 * action to a small app model and run Execute, which picks the file name itself from a
 * process-wide counter and the documents folder. The fixture therefore redirects the environment
 * to a temporary folder before anything runs, and expected names are built from the counter read
 * at the start of a test.
 */
#include "audio/pluginhost/capture/CapturePluginAsImpulseAction.h"

#include "appengine/actions/ActionTestSupport.h"
#include "audio/pluginhost/BuiltInPluginPropertyValue.h"
#include "audio/pluginhost/CapturedWave.h"
#include "audio/pluginhost/RegisteredTestPlugin.h"
#include "core/files/TempFolder.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::Audio;
using Tovik::Audio::PluginHost::CBuiltInPluginPropertyValue;
using Tovik::Audio::PluginHost::CCapturePluginAsImpulseAction;
using Tovik::Testing::CRegisteredTestPlugin;
using Tovik::Testing::CShapingProcessor;
using Tovik::Testing::FileBytes;
using Tovik::Testing::ReadWave;
using Tovik::Testing::SWave;

namespace {

// The indices of the non-zero samples of one channel.
std::vector<std::int64_t> NonZero(const SWave& wave, int channel) {
    // Samples are interleaved, so frame 3 of channel 1 in a stereo wave is at 3 * 2 + 1 = 7. The
    // channel must be below wave.channels, as the index is not checked.
    std::vector<std::int64_t> found;
    for (std::int64_t i = 0; i < wave.Frames(); ++i)
        if (wave.samples[std::size_t(i * wave.channels + channel)] != 0.0f)
            found.push_back(i);
    return found;
}

// The user's folders point into a temporary folder for each test.
class CapturePluginAsImpulseActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::CRegisteredTestPluginFactory::Register();
        // The environment belongs to the whole process, so the old values are saved before the
        // first setenv and put back in TearDown.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, because
            // restoring the two takes different calls.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // setenv copies its strings, so the temporaries behind c_str() may end with the statement.
        // The final 1 replaces a value that already exists.
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / ".config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", Documents().c_str(), 1);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the variables stop pointing at the
        // temporary folder while it still exists.
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    std::string Documents() const { return m_home / "Documents"; }
    // Mirrors the name that Execute gives a capture, so the tests can tell which file a counter
    // value leads to.
    std::string Capture(int number) const {
        return Documents() + "/IRCapture" + std::to_string(number) + ".wav";
    }
    std::string Path(const char* name) const { return m_home / name; }

private:
    Tests::CTempFolder m_home;
    // Name and former value; nullopt means the variable was not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Renders a shaping processor at 1000 Hz with blocks of 64 (W = 16, N = 469 for latency 0).
struct SRender {
    // Kept as a member so that a test can read its counters after the render has ended.
    CShapingProcessor processor;
    bool result = false;
    // Empty when the file is missing, shorter than the 44-byte header or not a RIFF file.
    std::optional<SWave> wave;

    SRender(const std::string& path, int mode, int latency, int inputs = 2, int outputs = 2,
            double rate = 1000.0, int block = 64) {
        // The mode, latency and channel counts must be in place before the render starts, since
        // the render is run from this constructor.
        processor.mode = mode;
        processor.SetLatency(latency);
        processor.SetProcessInfo(DSP::CProcessInfo(inputs, outputs));
        result = CCapturePluginAsImpulseAction::RenderImpulseResponse(processor, rate, block,
                                                                      path.c_str());
        wave = ReadWave(path);
    }
};

TEST_F(CapturePluginAsImpulseActionTest, PureDelayOnEqualChannelsGivesAMonoFileWithOneSample) {
    // A delay of 37 is less than the block of 64, so the impulse comes out in the very block it
    // went into and no further block is needed to reach it.
    SRender render(Path("delay.wav"), CShapingProcessor::kDelay, 37);
    EXPECT_TRUE(render.result);
    ASSERT_TRUE(render.wave);
    EXPECT_EQ(render.wave->format, 3);
    EXPECT_EQ(render.wave->bits, 32);
    EXPECT_EQ(render.wave->rate, 1000);
    EXPECT_EQ(render.wave->channels, 1);
    // Trailing silence is cut right after the last non-zero sample: index 37 gives 38 frames.
    EXPECT_EQ(render.wave->Frames(), 38);
    // The leading silence stays in the file, so the plug-in's latency remains part of the captured
    // response.
    EXPECT_EQ(NonZero(*render.wave, 0), std::vector<std::int64_t>{37});
    // One resume and one suspend enclose warm-up and capture together; a second resume between
    // them would show here.
    EXPECT_EQ(render.processor.GetResumeCount(), 1);
    EXPECT_EQ(render.processor.GetSuspendCount(), 1);
    EXPECT_EQ(render.processor.impulses, 1);
    // Warm-up, the impulse block, then one second of silent blocks after the delayed impulse.
    EXPECT_EQ(render.processor.processed, 16 + 1 + 16);
}

TEST_F(CapturePluginAsImpulseActionTest, BlockCountsFollowTheRateTheBlockAndTheTail) {
    struct SCase {
        const char* name;
        int mode;
        int outputs;
        double rate;
        int block;
        // Blocks the processor must have seen. The warm-up counts here but not in frames:
        // "endless" processes 16 + 469 = 485 blocks and writes 469 * 64 = 30016 frames.
        int processed; // warm-up included
        std::int64_t frames;
        // False when no samples are left to write, even though the file itself is created.
        bool result;
    };
    // W fits one second of blocks rounded to the nearest: 1000 / 64 = 15.6 gives 16, 44100 / 512 =
    // 86.1 gives 86, 44100 / 4096 = 10.8 gives 11. N fits thirty seconds: 30000 / 64 = 468.75
    // gives 469, and 1323000 / 512 = 2583.98 gives 2584.
    const SCase cases[] = {
        // A tail that never decays stops after N blocks: 30 s plus the latency, whole blocks.
        {"endless", CShapingProcessor::kEndless, 1, 1000.0, 64, 16 + 469, 469 * 64, true},
        // W = 86 warm-up blocks and N = 2584 at 44100 Hz with blocks of 512.
        {"cd", CShapingProcessor::kEndless, 1, 44100.0, 512, 86 + 2584, 2584 * 512, true},
        // Silence from the impulse on ends after W + 1 blocks: a header without samples.
        {"silent", CShapingProcessor::kSilent, 2, 1000.0, 64, 16 + 1 + 16, 0, false},
        // Without a block size, blocks of 4096: W = 11, N = 323 at 44100 Hz.
        {"default", CShapingProcessor::kSilent, 1, 44100.0, 0, 11 + 1 + 11, 0, false},
        // Without outputs: one channel, no samples.
        {"no outputs", CShapingProcessor::kDelay, 0, 1000.0, 64, 16 + 1 + 16, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SRender render(Path(c.name), c.mode, 0, 1, c.outputs, c.rate, c.block);
        EXPECT_EQ(render.result, c.result);
        EXPECT_EQ(render.processor.processed, c.processed);
        ASSERT_TRUE(render.wave) << "the file is there, with its header";
        // Holds for "silent" too, although it has two outputs: two silent channels are equal and
        // so become one.
        EXPECT_EQ(render.wave->channels, 1);
        EXPECT_EQ(render.wave->Frames(), c.frames);
        // A block size of 0 must reach the processor as 4096, not as an empty block.
        EXPECT_EQ(render.processor.lastSamples, c.block > 0 ? c.block : 4096);
    }
}

TEST_F(CapturePluginAsImpulseActionTest, ChannelsAndSourcesAreCapturedAsTheyCome) {
    // Two different channels stay two.
    SRender differ(Path("differ.wav"), CShapingProcessor::kDiffer, 3);
    ASSERT_TRUE(differ.wave);
    EXPECT_EQ(differ.wave->channels, 2);
    EXPECT_EQ(differ.wave->Frames(), 4);
    // The impulse is in frame 3 of a stereo file, so its two samples are at 3 * 2 = 6 and 7.
    EXPECT_EQ(differ.wave->samples[6], 1.0f);
    EXPECT_EQ(differ.wave->samples[7], 2.0f);

    // A processor without inputs receives no impulse; its own output is captured.
    CShapingProcessor generator;
    generator.mode = CShapingProcessor::kGenerator;
    // Blocks count from zero, so the 16 warm-up blocks are 0 to 15.
    generator.clickBlock = 16; // the first block after the warm-up
    generator.SetProcessInfo(DSP::CProcessInfo(0, 1));
    EXPECT_TRUE(CCapturePluginAsImpulseAction::RenderImpulseResponse(
        generator, 1000.0, 64, Path("generator.wav").c_str()));
    EXPECT_EQ(generator.impulses, 0);
    const std::optional<SWave> wave = ReadWave(Path("generator.wav"));
    ASSERT_TRUE(wave);
    // A single sample shows that the warm-up output is left out and that the silence after the
    // click is cut.
    EXPECT_EQ(wave->samples, std::vector<float>{0.25f});

    // A negative latency counts as none.
    SRender early(Path("early.wav"), CShapingProcessor::kDelay, -5);
    EXPECT_TRUE(early.result);
    ASSERT_TRUE(early.wave);
    // With the latency taken as 0 the impulse is at frame 0, which leaves one frame after the cut.
    EXPECT_EQ(early.wave->Frames(), 1);
}

TEST_F(CapturePluginAsImpulseActionTest, CapturesOfNoBlockOrOfTooManySamplesAreRefused) {
    struct SCase {
        const char* name;
        double rate;
        int latency;
    };
    // At 0.5 Hz thirty seconds are 15 samples, less than a quarter of a block of 64, which rounds
    // to no block. The negative rate comes with a positive latency, so that the latency cannot
    // turn the length into a usable one.
    const SCase cases[] = {
        {"no rate", 0.0, 0},  {"tiny rate", 0.5, 0},       {"not a rate", std::nan(""), 0},
        {"too long", 1e6, 0}, {"negative", -44100.0, 100},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CShapingProcessor processor;
        processor.SetLatency(c.latency);
        const std::string path = Path(c.name);
        EXPECT_FALSE(CCapturePluginAsImpulseAction::RenderImpulseResponse(processor, c.rate, 64,
                                                                          path.c_str()));
        // Unlike a silent capture, which leaves a bare header, a refused one creates no file and
        // never resumes the processor.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(processor.GetResumeCount(), 0);
    }
}

// A model holding a built-in value of the registered test plug-in, and the parameters the
// action links to.
struct SModel {
    Testing::CTestAppModel app;
    // Kept so that Load can replace the value after the action has been linked.
    DataModel::Objects::CCaptureCustomProperty* property = nullptr;

    SModel() {
        property = new DataModel::Objects::CCaptureCustomProperty;
        app.objects.AddObject("plugin", app.factory.CreateConstCustomPropertyObject(property, true),
                              true);
        AddParam("rate", 1000.0);
        AddParam("block", 64.0);
    }
    void AddParam(const char* name, double value) {
        auto* param = new DataModel::Objects::CCaptureParam;
        // Clipping is turned off before the value is set, so that values such as 1000 are stored
        // as given.
        param->m_clipValue = false;
        param->SetValue(value);
        app.objects.AddObject(name, app.factory.CreateConstParamObject(param, true), true);
    }
    // Holds a loaded value whose plug-in delays by latency with the given mode; the held plug-in.
    CRegisteredTestPlugin* Load(int latency, int mode) {
        CBuiltInPluginPropertyValue value;
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(value.Load(CRegisteredTestPlugin::ClassGUID));
        auto* plugin = dynamic_cast<CRegisteredTestPlugin*>(value.GetPlugin()->Get());
        // Configured before the value goes into the property, so what the action finds there
        // already has its latency and mode. The returned pointer outlives the local value because
        // the property holds the plug-in; do not use it after another Load.
        plugin->Configure(latency, mode);
        property->SetValue(value);
        return plugin;
    }
    std::unique_ptr<CCapturePluginAsImpulseAction> Linked() {
        auto action = std::make_unique<CCapturePluginAsImpulseAction>();
        action->SetPluginPropertyId("plugin");
        action->SetSampleRateId("rate");
        action->SetBlockSizeId("block");
        // Set before Link, which reports the identifiers it cannot resolve to this log.
        action->SetMessageLog(&app.log);
        EXPECT_TRUE(action->Link(app));
        return action;
    }
};

TEST_F(CapturePluginAsImpulseActionTest, ExecuteCapturesAPrivateCopyIntoTheNextFreeFile) {
    SModel model;
    CRegisteredTestPlugin* running = model.Load(5, CShapingProcessor::kDelay);
    std::unique_ptr<CCapturePluginAsImpulseAction> action = model.Linked();
    // The counter is static and other tests in the process may have moved it, so the expected
    // names are relative to this value.
    const int first = CCapturePluginAsImpulseAction::GetCaptureCounter();

    action->Execute();
    std::optional<SWave> wave = ReadWave(Capture(first));
    ASSERT_TRUE(wave) << "the copy read the plug-in's state and rendered it";
    EXPECT_EQ(wave->rate, 1000);
    EXPECT_EQ(NonZero(*wave, 0), std::vector<std::int64_t>{5});
    EXPECT_EQ(running->Shaping().processed, 0) << "the running plug-in is not touched";
    EXPECT_EQ(running->Shaping().GetResumeCount(), 0);
    EXPECT_EQ(CCapturePluginAsImpulseAction::GetCaptureCounter(), first + 1);

    // A file that an earlier run left keeps its content; the capture takes the next name.
    std::ofstream(Capture(first + 1)) << "earlier run";
    // The temporary stream closed at the end of its statement, so the file is complete by now. Its
    // folder exists because the first capture was written there.
    action->Execute();
    EXPECT_EQ(FileBytes(Capture(first + 1)), "earlier run");
    EXPECT_TRUE(ReadWave(Capture(first + 2)));
    // The number in use, first + 1, is passed over and first + 2 is taken, so the counter ends one
    // beyond that.
    EXPECT_EQ(CCapturePluginAsImpulseAction::GetCaptureCounter(), first + 3);

    // A capture that fails (nothing comes out) leaves the counter; the next takes the next name.
    model.Load(0, CShapingProcessor::kSilent);
    // The action is still linked to the property, so it meets the newly loaded plug-in without
    // another Link.
    action->Execute();
    // 44 bytes are the header alone. The file stays on disk, and that is why the next capture has
    // to move on to first + 4.
    EXPECT_EQ(FileBytes(Capture(first + 3)).size(), 44u);
    EXPECT_EQ(CCapturePluginAsImpulseAction::GetCaptureCounter(), first + 3);
    model.Load(0, CShapingProcessor::kDelay);
    action->Execute();
    EXPECT_TRUE(ReadWave(Capture(first + 4)));
    EXPECT_EQ(CCapturePluginAsImpulseAction::GetCaptureCounter(), first + 5);
}

TEST_F(CapturePluginAsImpulseActionTest, WithoutAPluginOrALinkNothingIsWritten) {
    SModel model;
    std::unique_ptr<CCapturePluginAsImpulseAction> action = model.Linked();
    const int first = CCapturePluginAsImpulseAction::GetCaptureCounter();
    action->Execute(); // the property holds no plug-in
    model.Load(0, CShapingProcessor::kDelay);
    // A plug-in is held by now, so the missing link is what keeps the second Execute from writing.
    action->Unlink();
    action->Execute();
    EXPECT_FALSE(std::filesystem::exists(Capture(first)));
    EXPECT_EQ(CCapturePluginAsImpulseAction::GetCaptureCounter(), first);

    // Missing objects are reported; only the property and the rate are needed.
    CCapturePluginAsImpulseAction unlinked;
    unlinked.SetPluginPropertyId("nothing");
    unlinked.SetSampleRateId("rate");
    // This identifier exists but names the property, not a parameter, which gives the wrong-type
    // message instead of the unknown one.
    unlinked.SetBlockSizeId("plugin");
    unlinked.SetMessageLog(&model.app.log);
    EXPECT_FALSE(unlinked.Link(model.app));
    const std::string log = model.app.LogText();
    EXPECT_NE(log.find("nothing: Unknown identifier (object does not exist)."), std::string::npos)
        << log;
    EXPECT_NE(log.find("plugin: Unknown object identifier (wrong object type)."), std::string::npos)
        << log;
    // Link also looks up an identifier that the test did not set. The model lacks it as well when
    // Linked succeeds, so its absence is reported without failing the link.
    EXPECT_NE(log.find("dsp.connected_inputs_count: Unknown identifier"), std::string::npos) << log;
}

} // namespace
