// The VST2-shaped test plug-ins that the hosting tests load: each answers its entry point with
// the fields the hosting code relies on, through a host callback of the test's own.

#include "audio/pluginhost/ModuleLoading.h"
#include "gui/GuiTestSupport.h"
#include "plugins/vst2/Vst2TestControl.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Tovik::Audio::PluginHost;
using namespace Tovik::Testing::Vst2;

// What the test's host callback was asked and answers.
struct SHost {
    // Guards the fields below, because the plug-in may call back from a thread of its own while
    // the test thread reads.
    std::mutex mutex;
    // Answer to audioMasterCurrentId: 0 makes a shell library give its shell, another value the
    // plug-in of that id.
    VstInt32 currentId = 0;
    std::vector<VstInt32> opcodes;
    // One entry for each audioMasterProcessEvents call, even one without events, so it can be
    // longer than firstEventBytes.
    std::vector<std::thread::id> eventThreads;
    std::vector<int> firstEventBytes;
    // Width and height as audioMasterSizeWindow passes them, in its index and value.
    std::vector<std::pair<VstInt32, VstIntPtr>> sizes;
    VstTimeInfo time{};

    // Clears the answers and records but leaves time as it is. Each CPlugin calls this as it is
    // built, so the records start with the plug-in built last.
    void Reset() {
        std::lock_guard lock(mutex);
        currentId = 0;
        opcodes.clear();
        eventThreads.clear();
        firstEventBytes.clear();
        sizes.clear();
    }
};

// The one record behind every plug-in of these tests. HostCallback ignores the effect it is given,
// so calls from two live plug-ins land in the same lists.
SHost& Host() {
    static SHost host;
    return host;
}

// Runs on whatever thread the plug-in calls from. It holds the mutex throughout, and std::mutex is
// not recursive, so a test must not hold that lock while calling something that calls back.
VstIntPtr HostCallback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                       void* ptr, float /*opt*/) {
    SHost& host = Host();
    std::lock_guard lock(host.mutex);
    host.opcodes.push_back(opcode);
    switch (opcode) {
    case audioMasterVersion:
        // The VST 2.4 version number.
        return 2400;
    case audioMasterCurrentId:
        return host.currentId;
    case audioMasterGetTime:
        // The plug-in reads through this pointer after the lock is released; it stays valid
        // because the host record is static.
        return reinterpret_cast<VstIntPtr>(&host.time);
    case audioMasterProcessEvents: {
        const auto* events = static_cast<const VstEvents*>(ptr);
        host.eventThreads.push_back(std::this_thread::get_id());
        // Only the first event counts, and of it the second MIDI byte: the note number for a
        // note-on, so 60 for the bytes 0x90, 60, 100.
        if (events != nullptr && events->numEvents > 0)
            host.firstEventBytes.push_back(
                reinterpret_cast<const VstMidiEvent*>(events->events[0])->midiData[1]);
        return 1;
    }
    case audioMasterSizeWindow:
        host.sizes.emplace_back(index, value);
        return 1;
    default:
        return 0;
    }
}

// One plug-in of a test library, made as the hosting code makes it and closed with the test.
class CPlugin {
public:
    // Loads the library, finds its entry point and control function, then makes the effect. A
    // failure at any step leaves effect null, which the tests check before using the plug-in.
    explicit CPlugin(const char* path, VstInt32 shellId = 0) {
        // Cleared before the entry point runs, so that what the plug-in asks while being made
        // stays in the record.
        Host().Reset();
        m_module = LoadModule(path, nullptr);
        if (m_module == nullptr)
            return;
        void* entry = GetModuleProc(m_module, kVstPluginMainName);
        // Set as soon as the main name is missing, so it is also true when neither name is found.
        m_fallback = entry == nullptr;
        if (entry == nullptr)
            entry = GetModuleProc(m_module, kVstPluginMainFallbackName);
        m_control = reinterpret_cast<ControlProc>(GetModuleProc(m_module, kControlProcName));
        if (entry == nullptr)
            return;
        {
            // The lock ends with this block, before the entry point is called: a shell asks for
            // the current id from inside its entry point, and the callback would wait for the lock
            // forever.
            std::lock_guard lock(Host().mutex);
            Host().currentId = shellId;
        }
        // The entry point itself may answer null, as the shell does for an id it does not know.
        effect = reinterpret_cast<VstPluginMainProc>(entry)(&HostCallback);
    }
    // The effect is closed before the library is released, since its dispatcher is code inside
    // that library. Without an effect, only the library is released.
    ~CPlugin() {
        if (effect != nullptr)
            Dispatch(effClose);
        if (m_module != nullptr)
            FreeModule(m_module);
    }
    // A copy would close the same effect and release the same library a second time.
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;

    // Needs a non-null effect.
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string Text(VstInt32 opcode, VstInt32 index = 0) {
        // Zeroed, so an opcode that writes nothing gives an empty string.
        char buffer[256] = {};
        Dispatch(opcode, index, 0, buffer);
        return buffer;
    }
    VstIntPtr Control(VstInt32 command, VstInt32 index = 0, VstIntPtr value = 0,
                      const void* ptr = nullptr) {
        return m_control(effect, command, index, value, const_cast<void*>(ptr));
    }
    // Takes the calls logged so far and leaves the log empty, so a second call right after gives
    // nothing.
    std::vector<SCall> TakeLog() { return TakeCallLog(m_control, effect); }
    bool UsedFallback() const noexcept { return m_fallback; }

    AEffect* effect = nullptr;

private:
    ModuleHandle m_module = nullptr;
    ControlProc m_control = nullptr;
    bool m_fallback = false;
};

struct SFieldsCase {
    const char* path;
    VstInt32 shellId;
    // The cases fill these by position, so the order matters: 2, 2, 2, 3 in the gain's row means
    // two inputs, two outputs, two parameters and three programs.
    VstInt32 uniqueID, inputs, outputs, params, programs, flags, category;
    const char* name;
    bool fallback;
};

// The ASSERT checks leave only this function, so after a failure the caller still closes the
// plug-in and goes on.
void ExpectFields(CPlugin& plugin, const SFieldsCase& test) {
    ASSERT_NE(plugin.effect, nullptr) << GetModuleLoadError();
    EXPECT_EQ(plugin.UsedFallback(), test.fallback);
    const AEffect& effect = *plugin.effect;
    EXPECT_EQ(effect.uniqueID, test.uniqueID);
    EXPECT_EQ(effect.numInputs, test.inputs);
    EXPECT_EQ(effect.numOutputs, test.outputs);
    EXPECT_EQ(effect.numParams, test.params);
    EXPECT_EQ(effect.numPrograms, test.programs);
    EXPECT_EQ(effect.flags, test.flags);
    // Checked before the first Dispatch, which calls through one of these pointers.
    ASSERT_TRUE(effect.dispatcher && effect.setParameter && effect.getParameter &&
                effect.processReplacing);
    plugin.Dispatch(effOpen);
    EXPECT_EQ(plugin.Dispatch(effGetPlugCategory), test.category);
    EXPECT_EQ(plugin.Text(effGetEffectName), test.name);
    EXPECT_FALSE(plugin.Text(effGetVendorString).empty());
    // A plug-in with no programs, as the main-only one, passes without a question here.
    for (VstInt32 i = 0; i < effect.numPrograms; ++i)
        EXPECT_FALSE(plugin.Text(effGetProgramNameIndexed, i).empty());
}

TEST(Vst2TestPlugins, EntryPointsAnswerWhatTheHostReadsFirst) {
    const SFieldsCase cases[] = {
        {TOVIK_TEST_VST2_GAIN, 0, kGainId, 2, 2, 2, 3, effFlagsHasEditor, kPlugCategEffect,
         "Tovik Test Gain", false},
        {TOVIK_TEST_VST2_SYNTH, 0, kSynthId, 0, 2, 2, 2, effFlagsIsSynth | effFlagsProgramChunks,
         kPlugCategSynth, "Tovik Test Synth", false},
        {TOVIK_TEST_VST2_SHELL, kShellSecondId, kShellSecondId, 1, 1, 1, 1, 0, kPlugCategEffect,
         "Tovik Shell Two", false},
        {TOVIK_TEST_VST2_MAINONLY, 0, kMainOnlyId, 1, 1, 0, 0, 0, kPlugCategEffect, "", true},
    };
    for (const SFieldsCase& test : cases) {
        SCOPED_TRACE(test.path);
        {
            // The inner scope destroys the plug-in before the library is loaded again; while it
            // lived, the second load would not be a first one.
            CPlugin plugin(test.path, test.shellId);
            ExpectFields(plugin, test);
        }
        // Closed and released, the library is gone: loading it again is a first load.
        bool first = false;
        ModuleHandle module = LoadModule(test.path, &first);
        EXPECT_TRUE(first);
        FreeModule(module);
    }
}

TEST(Vst2TestPlugins, ShellListsItsPluginsAndMakesTheOneTheHostAsksFor) {
    {
        CPlugin shell(TOVIK_TEST_VST2_SHELL);
        ASSERT_NE(shell.effect, nullptr);
        // Making the shell asks the host for the current id, once, and for nothing else.
        EXPECT_EQ(Host().opcodes, std::vector<VstInt32>{audioMasterCurrentId});
        // The second pass shows that the category question rewinds the list after it has run to
        // its end.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            // Asking the category starts the list again.
            EXPECT_EQ(shell.Dispatch(effGetPlugCategory), kPlugCategShell);
            std::vector<std::pair<VstInt32, std::string>> listed;
            char name[128] = {};
            // An id of 0 ends the list.
            while (VstInt32 id =
                       static_cast<VstInt32>(shell.Dispatch(effShellGetNextPlugin, 0, 0, name))) {
                listed.emplace_back(id, name);
                // Stops a list that never ends: the tenth entry fails the test.
                ASSERT_LT(listed.size(), 10u);
            }
            const std::vector<std::pair<VstInt32, std::string>> expected{
                {kShellFirstId, "Tovik Shell One"}, {kShellSecondId, "Tovik Shell Two"}};
            EXPECT_EQ(listed, expected);
        }
    }
    CPlugin first(TOVIK_TEST_VST2_SHELL, kShellFirstId);
    ASSERT_NE(first.effect, nullptr);
    EXPECT_EQ(first.effect->uniqueID, kShellFirstId);
    // The gain's id is not one of the shell's, so no effect is made, and the destructor has only
    // the library to release.
    CPlugin unknown(TOVIK_TEST_VST2_SHELL, kGainId);
    EXPECT_EQ(unknown.effect, nullptr);
}

TEST(Vst2TestPlugins, GainProcessesLogsAndFollowsItsControls) {
    CPlugin gain(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(gain.effect, nullptr);
    AEffect* effect = gain.effect;

    // Controls.
    EXPECT_EQ(gain.Control(kControlLatency, 0, 64), 1);
    EXPECT_EQ(effect->initialDelay, 64);
    gain.Control(kControlTailAnswer, 0, 1);
    EXPECT_EQ(gain.Dispatch(effGetTailSize), 1);
    // The answer is 0 until the control sets it to 1 for this same text.
    EXPECT_EQ(gain.Dispatch(effCanDo, 0, 0, const_cast<char*>("bypass")), 0);
    gain.Control(kControlCanDo, 0, 1, "bypass");
    EXPECT_EQ(gain.Dispatch(effCanDo, 0, 0, const_cast<char*>("bypass")), 1);
    gain.Control(kControlParameterName, 1, 0, "Invert");
    EXPECT_EQ(gain.Text(effGetParamName, 1), "Invert");

    // Programs hold the parameter values.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f);
    // The program number travels in value, not in index.
    gain.Dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(gain.Dispatch(effGetProgram), 2);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 1.0f);
    // Parameter 1 at 1.0 inverts the signal, while program 2 has set parameter 0 to 1.0, a gain of
    // 2.
    effect->setParameter(effect, 1, 1.0f);

    // A block: the speaker arrangement and events are logged, the time asked for is logged with
    // the block, and the gain (x2, inverted) applies.
    VstSpeakerArrangement in{}, out{};
    in.type = out.type = kSpeakerArrStereo;
    in.numChannels = out.numChannels = 2;
    // The input arrangement goes in value and the output one in ptr; the log lists type and
    // channel count of the input, then of the output.
    gain.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    note.deltaFrames = 3;
    const char bytes[4] = {char(0x90), 60, 100, 0};
    std::memcpy(note.midiData, bytes, 4);
    VstEvents events{};
    events.numEvents = 1;
    // The list holds only a pointer, so note must outlive each use of events, including the MIDI
    // sends at the end.
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    gain.Dispatch(effProcessEvents, 0, 0, &events);
    // Set before the block is processed, because the plug-in asks for the time during it.
    Host().time.tempo = 133.0;
    float left[4] = {0.25f, 0.5f, -1.0f, 0.0f}, right[4] = {1.0f, 0.0f, 0.0f, 0.125f};
    float outLeft[4] = {}, outRight[4] = {};
    float* inputs[] = {left, right};
    float* outputs[] = {outLeft, outRight};
    effect->processReplacing(effect, inputs, outputs, 4);
    // 0.25 times 2, inverted, is -0.5; on the right, 0.125 becomes -0.25.
    EXPECT_FLOAT_EQ(outLeft[0], -0.5f);
    EXPECT_FLOAT_EQ(outRight[3], -0.25f);

    const std::vector<SCall> log = gain.TakeLog();
    // Gives the first logged call of the opcode, pointing into log, or null. The cast on the last
    // return gives both returns the same type, which the lambda's deduced type requires.
    auto find = [&](VstInt32 opcode) {
        for (const SCall& call : log)
            if (call.opcode == opcode)
                return &call;
        return static_cast<const SCall*>(nullptr);
    };
    ASSERT_TRUE(find(effSetSpeakerArrangement) && find(effProcessEvents) &&
                find(kCallProcessReplacing) && find(kCallSetParameter));
    EXPECT_EQ(find(effSetSpeakerArrangement)->arrangement,
              (std::vector<VstInt32>{kSpeakerArrStereo, 2, kSpeakerArrStereo, 2}));
    ASSERT_EQ(find(effProcessEvents)->events.size(), 1u);
    EXPECT_EQ(find(effProcessEvents)->events[0].deltaFrames, 3);
    EXPECT_EQ(find(effProcessEvents)->events[0].bytes,
              (std::vector<unsigned char>{0x90, 60, 100, 0}));
    EXPECT_EQ(find(kCallProcessReplacing)->value, 4);
    EXPECT_TRUE(find(kCallProcessReplacing)->hasTime);
    EXPECT_EQ(find(kCallProcessReplacing)->time.tempo, 133.0);
    EXPECT_EQ(find(effCanDo)->text, "bypass");
    EXPECT_TRUE(gain.TakeLog().empty());

    // MIDI to the host, now on this thread and from a thread of the plug-in's own.
    EXPECT_EQ(gain.Control(kControlSendMidi, 0, 0, &events), 1);
    EXPECT_EQ(gain.Control(kControlSendMidiFromThread, 0, 0, &events), 1);
    // Locked only after both sends, since the callback takes the same mutex. Declared after gain,
    // the lock is also released before the plug-in is closed.
    std::lock_guard lock(Host().mutex);
    ASSERT_EQ(Host().eventThreads.size(), 2u);
    EXPECT_EQ(Host().eventThreads[0], std::this_thread::get_id());
    EXPECT_NE(Host().eventThreads[1], std::this_thread::get_id());
    EXPECT_EQ(Host().firstEventBytes, (std::vector<int>{60, 60}));
}

TEST(Vst2TestPlugins, SynthSavesChunksAndPlaysNotes) {
    CPlugin synth(TOVIK_TEST_VST2_SYNTH);
    ASSERT_NE(synth.effect, nullptr);
    AEffect* effect = synth.effect;
    synth.Dispatch(effSetProgram, 0, 1);
    void* block = nullptr;
    const VstIntPtr size = synth.Dispatch(effGetChunk, 0, 0, &block);
    ASSERT_GT(size, 0);
    // Copied by size, because the block is the plug-in's own memory and the later calls change its
    // state.
    const std::string bank(static_cast<const char*>(block), static_cast<std::size_t>(size));
    EXPECT_EQ(bank, "program=1;volume=0.75;tone=1");

    // Moves program and volume away from the saved ones, so that the restore below has something
    // to bring back.
    synth.Dispatch(effSetProgram, 0, 0);
    effect->setParameter(effect, 0, 0.5f);
    EXPECT_EQ(synth.Dispatch(effSetChunk, 0, size, const_cast<char*>(bank.data())), 1);
    EXPECT_EQ(synth.Dispatch(effGetProgram), 1);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.75f);
    const std::string program = "volume=0.5;tone=0.25";
    // Index 1 marks the chunk of a single program, index 0 the whole bank.
    EXPECT_EQ(synth.Dispatch(effSetChunk, 1, static_cast<VstIntPtr>(program.size()),
                             const_cast<char*>(program.data())),
              1);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.25f);
    EXPECT_EQ(synth.Dispatch(effSetChunk, 0, 3, const_cast<char*>("bad")), 0);
    // Still the 0.5 from the program chunk: the refused chunk changed nothing.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f);

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    note.midiData[0] = char(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 127;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    synth.Dispatch(effProcessEvents, 0, 0, &events);
    float left[2] = {}, right[2] = {};
    float* outputs[] = {left, right};
    // The synth has no inputs, so none are passed. With the volume at 0.5 and the highest
    // velocity, 127, both channels are expected at 0.5.
    effect->processReplacing(effect, nullptr, outputs, 2);
    EXPECT_FLOAT_EQ(left[1], 0.5f);
    EXPECT_FLOAT_EQ(right[0], 0.5f);
}

class Vst2TestEditor : public GuiTest::CFixture {};

TEST_F(Vst2TestEditor, GainEditorPaintsItsChildWindowAndResizes) {
    namespace Win = Tovik::Platform::Win;
    CPlugin gain(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(gain.effect, nullptr);
    const SWindowFunctions functions = WindowSystemFunctions();
    gain.Control(kControlWindowFunctions, 0, 0, &functions);
    // ERect runs top, left, bottom, right: 50 high and 80 wide.
    const ERect rect{0, 0, 50, 80};
    gain.Control(kControlEditorRect, 0, 0, &rect);
    // The plug-in points this at a rectangle of its own; nothing is copied into the test's.
    ERect* given = nullptr;
    ASSERT_EQ(gain.Dispatch(effEditGetRect, 0, 0, &given), 1);
    EXPECT_EQ(given->right - given->left, 80);
    EXPECT_EQ(given->bottom - given->top, 50);

    Win::HWND parent = GuiTest::CreateTestWindow(Win::WS_VISIBLE, 0, 0, 300, 200);
    ASSERT_EQ(gain.Dispatch(effEditOpen, 0, 0, parent), 1);
    auto child = reinterpret_cast<Win::HWND>(gain.Control(kControlEditorWindow));
    ASSERT_TRUE(Win::IsChild(parent, child));
    const Win::CImage image = driver.CaptureWindow(child);
    ASSERT_EQ(image.Width(), 80);
    EXPECT_EQ(image.GetPixel(40, 25), 0xFF2080C0u);
    bool painted = false;
    for (const SCall& call : gain.TakeLog())
        painted = painted || call.opcode == kCallEditorPaint;
    EXPECT_TRUE(painted);

    // The width goes in index and the height in value. The host callback only records the size, so
    // the child's new client area checked below is the plug-in's own work.
    EXPECT_EQ(gain.Control(kControlResizeEditor, 120, 70), 1);
    {
        std::lock_guard lock(Host().mutex);
        EXPECT_EQ(Host().sizes, (std::vector<std::pair<VstInt32, VstIntPtr>>{{120, 70}}));
    }
    Win::RECT client{};
    Win::GetClientRect(child, &client);
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 70);

    // Closing the editor destroys the child window while the parent still exists, so the check
    // that follows sees the plug-in's cleanup and not the parent's.
    gain.Dispatch(effEditClose);
    EXPECT_FALSE(Win::IsWindow(child));
    EXPECT_EQ(gain.Control(kControlEditorWindow), 0);
    Win::DestroyWindow(parent);
    // Withdrawn while functions still exists: it is destroyed before gain, whose destructor calls
    // the plug-in once more.
    gain.Control(kControlWindowFunctions, 0, 0, nullptr);
}

} // namespace
