// A VST2 plug-in library hosted through the plug-in adapter: what it tells the framework, the host
// callback's answers, shell listings, and the state record written, read and kept as data.

#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/plugingui/editor/PluginEditor.h"
#include "gui/GuiTestSupport.h"
#include "plugins/vst2/Vst2TestControl.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/FunctionCommand.h"
#include "support/IncrementalView.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace Vst2 = Tovik::Testing::Vst2;
using Tovik::Audio::VSTHost::CVSTPluginAdapter;
using Tovik::Audio::VSTHost::CVSTStateData;
using Tovik::Serialization::CMemDataObject;

using VstAdapterPtr = std::unique_ptr<CVSTPluginAdapter>;

// The caller owns the adapter. A null pointer means the library could not be loaded or was
// refused, so the tests compare with nullptr before using it.
VstAdapterPtr VstAdapterCreate(const char* path, VstInt32 shellID = 0) {
    return VstAdapterPtr(CVSTPluginAdapter::Create(path, shellID));
}

// The test control of the library the adapter loaded (the library's reference is released again).
std::vector<Vst2::SCall> VstAdapterTakeLog(const char* path, AEffect* effect) {
    using namespace Tovik::Audio::PluginHost;
    // The adapter already holds this library, so loading it again only adds a reference to the
    // same module, and the control reached here acts on the very plug-in that `effect` belongs to.
    ModuleHandle module = LoadModule(path, nullptr);
    auto control =
        reinterpret_cast<Vst2::ControlProc>(GetModuleProc(module, Vst2::kControlProcName));
    // Taking the log also empties it: a test takes it once to drop the calls made so far, then
    // again to see only what came after. The log is copied out before the module's reference is
    // given back.
    std::vector<Vst2::SCall> log = Vst2::TakeCallLog(control, effect);
    FreeModule(module);
    return log;
}

// Sends one command to the test library behind a plug-in. What `index`, `value` and `ptr` mean
// depends on the command. An adapter must be holding the library during the call, otherwise the
// setting could vanish with the module when the reference taken here is released.
VstIntPtr VstAdapterControl(const char* path, AEffect* effect, VstInt32 command, VstInt32 index,
                            VstIntPtr value, void* ptr = nullptr) {
    using namespace Tovik::Audio::PluginHost;
    ModuleHandle module = LoadModule(path, nullptr);
    auto control =
        reinterpret_cast<Vst2::ControlProc>(GetModuleProc(module, Vst2::kControlProcName));
    const VstIntPtr answer = control(effect, command, index, value, ptr);
    FreeModule(module);
    return answer;
}

// Keeps the order of the log, so the first element is the earliest matching call, and an empty
// result means the opcode was not called since the log was last taken.
std::vector<Vst2::SCall> VstAdapterCalls(const std::vector<Vst2::SCall>& log, VstInt32 opcode) {
    std::vector<Vst2::SCall> found;
    for (const Vst2::SCall& call : log)
        if (call.opcode == opcode)
            found.push_back(call);
    return found;
}

// Reads the value through the processor's parameter object, the way the framework sees it. The
// index is not checked here and has to be one the plug-in declares.
double VstAdapterParam(CVSTPluginAdapter& adapter, int index) {
    return adapter.GetAudioProcessor()->GetParams()->GetItem(index)->GetValue();
}

// Creates three different libraries in turn and compares what each adapter reports, then checks a
// path that cannot be loaded and the lookup by identifier.
TEST(VSTPluginAdapter, TellsTheProductItsProgramsAndItsParts) {
    VstAdapterPtr gain = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(gain, nullptr);
    const auto* info = gain->GetProductInfo();
    EXPECT_STREQ(info->GetName(), "Tovik Test Gain");
    EXPECT_STREQ(info->GetVendor(), "Tovik Test Plug-ins");
    EXPECT_STREQ(info->GetCopyright(), "Tovik Test Plug-ins");
    EXPECT_STREQ(info->GetComment(), "Tovik VST2 Test");
    EXPECT_EQ(info->GetCategory(), 0);
    EXPECT_EQ(gain->GetUniqueID(), Vst2::kGainId);
    EXPECT_NE(gain->GetEditor(), nullptr);
    EXPECT_NE(gain->GetPresetFileLoader(), nullptr);
    EXPECT_EQ(gain->GetPresetsManager(), nullptr);

    auto* presets = gain->GetPresets();
    ASSERT_EQ(presets->GetCount(), 3);
    EXPECT_STREQ(presets->GetItem(1)->GetName(), "Quiet");
    // Loading the program must change the plug-in itself, not only the list of presets: the first
    // parameter reads 0.25 afterwards.
    EXPECT_TRUE(presets->GetItem(1)->Load());
    EXPECT_DOUBLE_EQ(VstAdapterParam(*gain, 0), 0.25);

    // A synth flag overrides the plug-in's own category; no editor is declared.
    VstAdapterPtr synth = VstAdapterCreate(TOVIK_TEST_VST2_SYNTH);
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(synth->GetProductInfo()->GetCategory(), 1);
    EXPECT_EQ(synth->GetEditor(), nullptr);

    // Found through "main" only; an empty name gives the file's name without extension.
    VstAdapterPtr mainOnly = VstAdapterCreate(TOVIK_TEST_VST2_MAINONLY);
    ASSERT_NE(mainOnly, nullptr);
    EXPECT_STREQ(mainOnly->GetProductInfo()->GetName(), "tovik_test_vst2_mainonly");

    EXPECT_EQ(VstAdapterCreate("/nonexistent/library.dll"), nullptr);
    // HasUniqueID is static and takes a path, so it answers for a library without the caller
    // having to create an adapter.
    EXPECT_TRUE(CVSTPluginAdapter::HasUniqueID(TOVIK_TEST_VST2_GAIN, Vst2::kGainId));
    EXPECT_FALSE(CVSTPluginAdapter::HasUniqueID(TOVIK_TEST_VST2_GAIN, Vst2::kSynthId));
}

// Counts references to the library around the lifetime of an adapter and a shell iterator, to show
// that each gives back exactly what it took.
TEST(VSTPluginAdapter, ReleasesTheModuleItLoadedOnce) {
    using namespace Tovik::Audio::PluginHost;
    // The test's own reference keeps the module loaded to the end, so its load count can still be
    // asked for after the adapter is gone.
    ModuleHandle module = LoadModule(TOVIK_TEST_VST2_GAIN, nullptr);
    ASSERT_NE(module, nullptr);
    {
        VstAdapterPtr gain = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
        // One reference is the test's and one is the adapter's.
        EXPECT_EQ(GetModuleLoadCount(module), 2u);
        CVSTPluginAdapter::CVSTShellIterator iterator(TOVIK_TEST_VST2_GAIN);
        iterator.First();
        iterator.Close();
        // Closing again must do nothing. A second release would take away a reference that belongs
        // to the adapter or to the test, and the count after the block would no longer be 1.
        iterator.Close();
    }
    EXPECT_EQ(GetModuleLoadCount(module), 1u);
    FreeModule(module);
}

// Makes the library report chosen counts to the next adapter and checks which ones Create accepts.
// The rows sit on both sides of the limits: 64 is accepted and 65 refused for field 1, and 65536
// is accepted and 70000 refused for field 3. Zero is allowed, negative counts are not.
TEST(VSTPluginAdapter, RefusesAPluginThatLiesAboutItsCounts) {
    using namespace Tovik::Audio::PluginHost;
    ModuleHandle module = LoadModule(TOVIK_TEST_VST2_GAIN, nullptr);
    auto control =
        reinterpret_cast<Vst2::ControlProc>(GetModuleProc(module, Vst2::kControlProcName));
    ASSERT_NE(control, nullptr);
    struct SCount {
        VstInt32 field;
        VstInt32 value;
        bool accepted;
    };
    const SCount counts[] = {{0, -1, false},    {1, 65, false},   {1, 64, true},     {2, -2, false},
                             {2, 65537, false}, {3, 65536, true}, {3, 70000, false}, {0, 0, true}};
    for (const SCount& count : counts) {
        SCOPED_TRACE(testing::Message() << count.field << " = " << count.value);
        // There is no effect yet, hence the null first argument: the count has to be set before
        // Create, which reads it while building the adapter. A setting holds for one plug-in only,
        // otherwise the -1 of the first row would still refuse the row {1, 64}.
        control(nullptr, Vst2::kControlNextCount, count.field, count.value, nullptr);
        // The adapter lives for one pass of the loop, so an accepted plug-in has also released its
        // reference before the next row expects a count of 1.
        VstAdapterPtr adapter = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
        EXPECT_EQ(adapter != nullptr, count.accepted);
        if (!count.accepted) {
            EXPECT_EQ(GetModuleLoadCount(module), 1u); // the refused plug-in's reference is gone
        }
    }
    FreeModule(module);
}

// Identity texts that fill the format's whole buffer without a terminating zero are read to that
// length and no further.
TEST(VSTPluginAdapter, IdentityTextsAreCutAtTheirBuffersEnd) {
    using namespace Tovik::Audio::PluginHost;
    ModuleHandle module = LoadModule(TOVIK_TEST_VST2_GAIN, nullptr);
    auto control =
        reinterpret_cast<Vst2::ControlProc>(GetModuleProc(module, Vst2::kControlProcName));
    ASSERT_NE(control, nullptr);
    // The name and the vendor are longer than their buffers, 40 against 32 and 100 against 64,
    // while the product fills its 64 characters exactly. All three leave no room for a terminating
    // zero.
    const std::string name(40, 'n');
    const std::string vendor(100, 'v');
    const std::string product(64, 'p');
    // The index chooses the text: 0 is the name, 1 the vendor and 2 the product. All are set
    // before Create, since the adapter asks for them while it is being made.
    control(nullptr, Vst2::kControlNextIdentity, 0, 0, const_cast<char*>(name.c_str()));
    control(nullptr, Vst2::kControlNextIdentity, 1, 0, const_cast<char*>(vendor.c_str()));
    control(nullptr, Vst2::kControlNextIdentity, 2, 0, const_cast<char*>(product.c_str()));
    VstAdapterPtr adapter = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(adapter, nullptr);
    const auto* info = adapter->GetProductInfo();
    EXPECT_EQ(std::string(info->GetName()), std::string(32, 'n'));
    EXPECT_EQ(std::string(info->GetVendor()), std::string(64, 'v'));
    EXPECT_EQ(std::string(info->GetComment()), std::string(64, 'p'));
    // Gives back only the test's reference. The adapter is destroyed later, at the end of the
    // scope, and its own reference keeps the library loaded until then.
    FreeModule(module);
}

// The plug-in's own size requests, through the adapter's host callback, resize its open editor.
class VSTPluginAdapterEditor : public GuiTest::CFixture {};

// Follows a size request from the plug-in library through the adapter's host callback to the
// editor and its listeners, then shows that a later change of the rectangle is ignored.
TEST_F(VSTPluginAdapterEditor, ThePluginsSizeRequestsResizeItsOpenEditor) {
    namespace Win = Tovik::Platform::Win;
    VstAdapterPtr gain = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(gain, nullptr);
    const Vst2::SWindowFunctions functions = Vst2::WindowSystemFunctions();
    // The window functions are handed over before the editor is opened, because opening is when
    // the plug-in makes its window, and they are withdrawn at the end, after the window is gone.
    VstAdapterControl(TOVIK_TEST_VST2_GAIN, gain->GetEffect(), Vst2::kControlWindowFunctions, 0, 0,
                      const_cast<Vst2::SWindowFunctions*>(&functions));
    Win::HWND parent = GuiTest::CreateTestWindow(Win::WS_VISIBLE, 0, 0, 800, 600);
    Tovik::Audio::Plugin::IPluginEditor* editor = gain->GetEditor();
    ASSERT_NE(editor, nullptr);
    int notifications = 0;
    Tovik::Testing::CFunctionCommand listener([&notifications] { ++notifications; });
    editor->GetSizeChangedEvent().AddListener(&listener);
    ASSERT_TRUE(editor->Open(parent, nullptr, nullptr));
    // Opening already notifies, as the editor takes its first size then. Starting again from zero
    // leaves only the request below to be counted.
    notifications = 0;

    // The request is made on the thread that opened the editor, so it takes effect at once: size
    // and notification can be checked without an idle in between. A request from another thread
    // would wait for the next Idle.
    EXPECT_EQ(VstAdapterControl(TOVIK_TEST_VST2_GAIN, gain->GetEffect(), Vst2::kControlResizeEditor,
                                500, 350),
              1);
    EXPECT_EQ(editor->GetSize(), Tovik::Core::C2DSize(500, 350));
    EXPECT_EQ(notifications, 1);
    // Taken at its word: the rectangle is no longer polled at idle.
    const ERect rect{0, 0, 10, 10};
    // A rectangle of 10 by 10 differs clearly from the 500 by 350 asked for, so one more poll at
    // idle would show in the size.
    VstAdapterControl(TOVIK_TEST_VST2_GAIN, gain->GetEffect(), Vst2::kControlEditorRect, 0, 0,
                      const_cast<ERect*>(&rect));
    editor->Idle();
    EXPECT_EQ(editor->GetSize(), Tovik::Core::C2DSize(500, 350));

    // The order matters: the editor closes while its parent window still exists, and the listener,
    // a local object, is removed before it goes out of scope.
    editor->Close();
    editor->GetSizeChangedEvent().RemoveListener(&listener);
    Win::DestroyWindow(parent);
    VstAdapterControl(TOVIK_TEST_VST2_GAIN, gain->GetEffect(), Vst2::kControlWindowFunctions, 0, 0);
}

// Asks the host callback the same questions for a plug-in that is not yet attached to an adapter
// and for one that is open. A plug-in may call its host while its entry point is still running, so
// the first kind needs usable answers too.
TEST(VSTPluginAdapter, HostCallbackAnswersOpenAndNotYetOpen) {
    VstAdapterPtr synth = VstAdapterCreate(TOVIK_TEST_VST2_SYNTH);
    ASSERT_NE(synth, nullptr);
    // A zeroed effect has no adapter attached, like the effect of a plug-in still being
    // constructed.
    AEffect closed{};
    AEffect* open = synth->GetEffect();
    struct SCase {
        VstInt32 opcode;
        VstInt32 index;
        const char* text;
        VstIntPtr closedAnswer;
        VstIntPtr openAnswer;
    };
    // The two answer columns differ where the adapter's processor has something to say: the block
    // size is 512 without an adapter and 1024 with one. Automation and gestures with indexes such
    // as 99 or -1 are answered with 0.
    const SCase cases[] = {
        {audioMasterVersion, 0, nullptr, 2400, 2400},
        {audioMasterCurrentId, 0, nullptr, 0, 0},
        {audioMasterGetSampleRate, 0, nullptr, 44100, 44100},
        {audioMasterGetBlockSize, 0, nullptr, 512, 1024},
        {audioMasterGetCurrentProcessLevel, 0, nullptr, 0, kVstProcessLevelUnknown},
        {audioMasterGetVendorVersion, 0, nullptr, 1000, 1000},
        {audioMasterGetLanguage, 0, nullptr, 1, 1},
        {audioMasterSizeWindow, 300, nullptr, 1, 1},
        {audioMasterCanDo, 0, "sizeWindow", 1, 1},
        {audioMasterCanDo, 0, "receiveVstEvents", 1, 1},
        {audioMasterCanDo, 0, "sendVstTimeInfo", 1, 1},
        {audioMasterCanDo, 0, "shellCategory", 1, 1},
        {audioMasterCanDo, 0, "openFileSelector", 0, 0},
        {audioMasterCanDo, 0, nullptr, 0, 0},
        {audioMasterAutomate, 99, nullptr, 0, 0},
        {audioMasterBeginEdit, -1, nullptr, 0, 0},
        {audioMasterEndEdit, 2, nullptr, 0, 0},
        {3, 0, nullptr, 0, 0}, // not answered (idle)
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.opcode);
        void* ptr = const_cast<char*>(c.text);
        // Every row is asked three times: with the zeroed effect, with no effect at all, and with
        // the open one. The first two must agree. The fixed value 200 serves as the height for
        // audioMasterSizeWindow, whose row gives 300 as the width.
        EXPECT_EQ(CVSTPluginAdapter::HostCallback(&closed, c.opcode, c.index, 200, ptr, 0.0f),
                  c.closedAnswer);
        EXPECT_EQ(CVSTPluginAdapter::HostCallback(nullptr, c.opcode, c.index, 200, ptr, 0.0f),
                  c.closedAnswer);
        EXPECT_EQ(CVSTPluginAdapter::HostCallback(open, c.opcode, c.index, 200, ptr, 0.0f),
                  c.openAnswer);
    }
    // The answer to audioMasterGetTime is a pointer carried in an integer, so it can only be
    // compared with zero: nothing without an adapter, a time record with one.
    EXPECT_EQ(CVSTPluginAdapter::HostCallback(&closed, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
    EXPECT_NE(CVSTPluginAdapter::HostCallback(open, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);

    for (VstInt32 opcode : {audioMasterGetVendorString, audioMasterGetProductString}) {
        char text[80];
        // Filling the buffer first makes a missing terminating zero visible, since the comparison
        // would then run on into the x characters.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(CVSTPluginAdapter::HostCallback(open, opcode, 0, 0, text, 0.0f), 0);
        EXPECT_STREQ(text,
                     opcode == audioMasterGetVendorString ? "Orvalis Audio" : "Orvalis's VST Host");
        // Without a buffer the callback must write nothing and still answer 0.
        EXPECT_EQ(CVSTPluginAdapter::HostCallback(open, opcode, 0, 0, nullptr, 0.0f), 0);
    }
}

// Runs two blocks of eight samples through the processor and checks what crosses the adapter in
// each direction: the audio, the plug-in's own MIDI and gestures going out, and the time
// information going in.
TEST(VSTPluginAdapter, AudioThroughTheProcessorWithTimeAndPluginMIDI) {
    using namespace Tovik::Audio;
    VstAdapterPtr gain = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(gain, nullptr);
    AEffect* effect = gain->GetEffect();
    DSP::CAudioInitSettings settings;
    settings.maxBlockSize = 64;
    gain->GetAudioProcessor()->Init(48000.0, settings);
    // After Init the callback answers with the values just given, 48000 and 64, in place of the
    // defaults 44100 and 1024.
    EXPECT_EQ(CVSTPluginAdapter::HostCallback(effect, audioMasterGetSampleRate, 0, 0, nullptr, 0),
              48000);
    EXPECT_EQ(CVSTPluginAdapter::HostCallback(effect, audioMasterGetBlockSize, 0, 0, nullptr, 0),
              64);

    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    // 0x90 is a note-on for the first MIDI channel. The cast is needed because the value does not
    // fit a signed char. The following byte, 60, is the note number looked for in the output.
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    VstEvents events{};
    events.numEvents = 1;
    // The list holds a pointer to `note`, so both have to stay alive until the plug-in has been
    // told to stop sending them.
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    // Drops the calls logged while the plug-in was created and prepared.
    VstAdapterTakeLog(TOVIK_TEST_VST2_GAIN, effect);
    VstAdapterControl(TOVIK_TEST_VST2_GAIN, effect, Vst2::kControlSendMidiInProcess, 0, 0, &events);

    // Both channels read the same eight ones. The outputs start at 9, a value the gain would not
    // produce from this input, so samples left unwritten would be noticed.
    std::vector<float> input(8, 1.0f);
    std::vector<std::vector<float>> outputs(2, std::vector<float>(8, 9.0f));
    std::vector<DSP::CAudioStream> inStreams;
    std::vector<DSP::CAudioStream> outStreams;
    for (int c = 0; c < 2; ++c) {
        inStreams.emplace_back(input.data(), 8, 0, 1, false);
        outStreams.emplace_back(outputs[static_cast<std::size_t>(c)].data(), 8, 0, 1, false);
    }
    DSP::CAudioStreams ins(2, inStreams.data(), false);
    DSP::CAudioStreams outs(2, outStreams.data(), false);
    MIDI::CBufferMIDITarget midiIn{0};
    MIDI::CBufferMIDITarget midiOut{0};
    // Room is made ahead of the processing for more events than the two expected.
    midiOut.Reserve(16);
    DSP::CAudioProcessData data;
    data.inputs = &ins;
    data.outputs = &outs;
    data.samplesCount = 8;
    data.midiIn = &midiIn.GetEvents();
    data.midiOut = &midiOut;
    auto& level = *gain->GetAudioProcessor()->GetParams()->GetItem(0);
    level.SetValue(0.25);
    // The plug-in's automation and gestures from its audio thread reach the parameter's listeners.
    int begins = 0;
    int ends = 0;
    Tovik::Testing::CFunctionCommand beginCounter([&] { ++begins; });
    Tovik::Testing::CFunctionCommand endCounter([&] { ++ends; });
    level.GetBeginCaptureEvent().AddListener(&beginCounter);
    level.GetEndCaptureEvent().AddListener(&endCounter);
    // Set only after the listeners are attached, so that no gesture is missed. The index 0 names
    // the parameter to automate, and -1 below switches this off again.
    VstAdapterControl(TOVIK_TEST_VST2_GAIN, effect, Vst2::kControlAutomateInProcess, 0, 0);
    gain->GetAudioProcessor()->Process(data);
    gain->GetAudioProcessor()->Process(data);
    VstAdapterControl(TOVIK_TEST_VST2_GAIN, effect, Vst2::kControlAutomateInProcess, -1, 0);
    // The event list is local to this test, so it is withdrawn from the plug-in before the list
    // goes out of scope.
    VstAdapterControl(TOVIK_TEST_VST2_GAIN, effect, Vst2::kControlSendMidiInProcess, 0, 0, nullptr);
    // The counters are destroyed before the adapter, which is declared first, so they must be
    // removed from the parameter's events here.
    level.GetBeginCaptureEvent().RemoveListener(&beginCounter);
    level.GetEndCaptureEvent().RemoveListener(&endCounter);
    // One gesture begins and ends in each of the two blocks.
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);

    // The last sample of the second channel shows that the whole block was processed: an input of
    // 1.0 at level 0.25 gives 0.5, a factor of twice the level.
    EXPECT_FLOAT_EQ(outputs[1][7], 0.5f);
    // The note is sent once per block, so two blocks give two events.
    ASSERT_EQ(midiOut.GetEvents().GetCount(), 2);
    EXPECT_EQ(midiOut.GetEvents().GetItem(0)->GetBytes()[1], 60);
    const auto blocks = VstAdapterCalls(VstAdapterTakeLog(TOVIK_TEST_VST2_GAIN, effect),
                                        Vst2::kCallProcessReplacing);
    ASSERT_EQ(blocks.size(), 2u);
    // The time is read only if the plug-in really received one, hence the assertion before the
    // sample rate is compared.
    ASSERT_TRUE(blocks[1].hasTime);
    EXPECT_EQ(blocks[1].time.sampleRate, 48000.0);
}

TEST(VSTPluginAdapter, ListsAShellTwiceInARowAndAnOrdinaryLibraryOnce) {
    using SEntry = std::pair<VstInt32, std::string>;
    // Walks an iterator from First to IsEnd and collects the pairs. Because First starts over, the
    // same iterator can be listed more than once.
    auto list = [](CVSTPluginAdapter::CVSTShellIterator& iterator) {
        std::vector<SEntry> entries;
        for (iterator.First(); !iterator.IsEnd(); iterator.Next())
            entries.emplace_back(iterator.GetID(), iterator.GetName());
        return entries;
    };
    CVSTPluginAdapter::CVSTShellIterator shell(TOVIK_TEST_VST2_SHELL);
    const std::vector<SEntry> expected = {{Vst2::kShellFirstId, "Tovik Shell One"},
                                          {Vst2::kShellSecondId, "Tovik Shell Two"}};
    EXPECT_EQ(list(shell), expected);
    // Started again while the shell is still held (not closed in between).
    shell.First();
    // Calling First twice must return to the first member, not move on to the second.
    shell.First();
    EXPECT_EQ(shell.GetID(), Vst2::kShellFirstId);
    EXPECT_EQ(list(shell), expected);

    CVSTPluginAdapter::CVSTShellIterator gain(TOVIK_TEST_VST2_GAIN);
    // An ordinary library appears as a single entry with the identifier 0, which is also the
    // default VstAdapterCreate passes for a plug-in that is not in a shell.
    EXPECT_EQ(list(gain), (std::vector<SEntry>{{0, "Tovik Test Gain"}}));
    CVSTPluginAdapter::CVSTShellIterator missing("/nonexistent/library.dll");
    // A library that cannot be loaded is at its end right after First, so the loop body never
    // runs.
    EXPECT_TRUE(list(missing).empty());

    // The shell's member is made for the identifier the host answers while the entry point runs.
    VstAdapterPtr second = VstAdapterCreate(TOVIK_TEST_VST2_SHELL, Vst2::kShellSecondId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetUniqueID(), Vst2::kShellSecondId);
    EXPECT_STREQ(second->GetProductInfo()->GetName(), "Tovik Shell Two");
    // An identifier the shell does not offer gives no adapter.
    EXPECT_EQ(VstAdapterCreate(TOVIK_TEST_VST2_SHELL, 12345), nullptr);
    EXPECT_TRUE(CVSTPluginAdapter::HasUniqueID(TOVIK_TEST_VST2_SHELL, Vst2::kShellFirstId));
}

// Writes the state of a plug-in that keeps it as parameter values, reads it into a second
// instance, and then removes or changes entries to show which of them may be missing.
TEST(VSTPluginAdapter, ParameterRecordRoundTripsAndMissingEntries) {
    VstAdapterPtr gain = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(gain, nullptr);
    auto* params = gain->GetAudioProcessor()->GetParams();
    params->GetItem(0)->SetValue(0.75);
    params->GetItem(1)->SetValue(1.0);
    gain->GetAudioProcessor()->SetBypass(true);
    CMemDataObject record;
    ASSERT_TRUE(gain->Serialize(record));
    int version = 0;
    int id = 0;
    double p1 = 0.0;
    EXPECT_TRUE(record.ReadInt("version", version) && version == 2);
    EXPECT_TRUE(record.ReadInt("uniqueID", id) && id == Vst2::kGainId);
    EXPECT_TRUE(record.ReadDouble("p1", p1) && p1 == 1.0);
    EXPECT_TRUE(record.HasValue("programName") && record.HasValue("programNumber"));
    // The values stand as "p0" and "p1", so there is no chunk. The synth's record is the reverse
    // case.
    EXPECT_FALSE(record.HasValue("chunk"));

    VstAdapterPtr other = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
    ASSERT_TRUE(other->DeSerialize(record));
    EXPECT_TRUE(other->GetAudioProcessor()->IsBypassed());
    EXPECT_DOUBLE_EQ(VstAdapterParam(*other, 0), 0.75);
    EXPECT_DOUBLE_EQ(VstAdapterParam(*other, 1), 1.0);

    // Without "p1": a complete record resets it, an incremental one leaves it alone.
    record.RemoveValue("p1");
    // The view presents the same entries as an incremental record, so only the way missing entries
    // are treated differs between this read and the next.
    EXPECT_TRUE(other->DeSerialize(Tovik::Testing::CIncrementalView(record)));
    EXPECT_DOUBLE_EQ(VstAdapterParam(*other, 1), 1.0);
    // The answer is still true: a missing parameter does not make a complete record fail, unlike
    // the missing "bypassed" further down.
    EXPECT_TRUE(other->DeSerialize(record));
    EXPECT_DOUBLE_EQ(VstAdapterParam(*other, 1), 0.0);

    // Another plug-in's record is refused whole: nothing of it is taken (its slot keeps it).
    record.WriteInt("uniqueID", Vst2::kSynthId);
    // These values differ from what the plug-in holds, bypass on and 0.75, so a record refused
    // only after part of it was applied would show in the checks below.
    record.WriteBool("bypassed", false);
    record.WriteDouble("p0", 0.125);
    EXPECT_FALSE(other->DeSerialize(record));
    EXPECT_TRUE(other->RefusedLastRecord());
    EXPECT_TRUE(other->GetAudioProcessor()->IsBypassed());
    EXPECT_DOUBLE_EQ(VstAdapterParam(*other, 0), 0.75);

    // Missing "bypassed": not complete.
    record.WriteInt("uniqueID", Vst2::kGainId);
    record.RemoveValue("bypassed");
    EXPECT_FALSE(other->DeSerialize(record));
}

// Covers a plug-in that keeps its state as one block of data. The record's version decides how
// that block is handed back through effSetChunk: index 0 means a whole bank and index 1 a single
// program.
TEST(VSTPluginAdapter, ChunkRecordGivesABankOrAProgramChunkByVersion) {
    VstAdapterPtr synth = VstAdapterCreate(TOVIK_TEST_VST2_SYNTH);
    ASSERT_NE(synth, nullptr);
    CMemDataObject record;
    ASSERT_TRUE(synth->Serialize(record));
    EXPECT_TRUE(record.HasValue("chunk"));
    EXPECT_FALSE(record.HasValue("p0"));
    // Drops the calls made while writing, so that the log afterwards holds only those of the read.
    VstAdapterTakeLog(TOVIK_TEST_VST2_SYNTH, synth->GetEffect());

    ASSERT_TRUE(synth->DeSerialize(record));
    auto calls =
        VstAdapterCalls(VstAdapterTakeLog(TOVIK_TEST_VST2_SYNTH, synth->GetEffect()), effSetChunk);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 0);

    // A record without a version entry is read as version 1, so the same chunk now arrives as a
    // program chunk.
    record.RemoveValue("version");
    ASSERT_TRUE(synth->DeSerialize(record));
    EXPECT_EQ(synth->GetStateVersion(), 1);
    const auto log = VstAdapterTakeLog(TOVIK_TEST_VST2_SYNTH, synth->GetEffect());
    calls = VstAdapterCalls(log, effSetChunk);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 1);
    EXPECT_TRUE(VstAdapterCalls(log, effSetProgram).empty()); // a version-1 record has no program

    // An empty chunk is written and passed to nobody.
    record.WriteData("chunk", "", 0);
    // A chunk of length 0 still counts as present, so the read succeeds although the plug-in is
    // not called.
    EXPECT_TRUE(synth->DeSerialize(record));
    EXPECT_TRUE(
        VstAdapterCalls(VstAdapterTakeLog(TOVIK_TEST_VST2_SYNTH, synth->GetEffect()), effSetChunk)
            .empty());
}

TEST(VSTPluginAdapter, RefusedChunkWritesNoChunkAndFails) {
    VstAdapterPtr synth = VstAdapterCreate(TOVIK_TEST_VST2_SYNTH);
    ASSERT_NE(synth, nullptr);
    // One positive and one negative answer, because both signs have to be recognised as a refusal.
    for (VstIntPtr refusal : {VstIntPtr{16}, VstIntPtr{-5}}) {
        SCOPED_TRACE(refusal);
        VstAdapterControl(TOVIK_TEST_VST2_SYNTH, synth->GetEffect(), Vst2::kControlRefuseChunk, 0,
                          refusal);
        CMemDataObject record;
        EXPECT_FALSE(synth->Serialize(record));
        EXPECT_FALSE(record.HasValue("chunk"));
        // The other entries are written even though Serialize fails, so a caller has to go by the
        // returned value and not by whether the record has content.
        EXPECT_TRUE(record.HasValue("programName"));
    }
}

// Uses the state data as a stand-alone copy of a record, kept without a plug-in: read in, copied,
// written out and accepted by another instance.
TEST(VSTPluginAdapter, StateDataKeepsARecordEntryForEntry) {
    VstAdapterPtr gain = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(gain, nullptr);
    gain->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(0.25);
    CMemDataObject record;
    ASSERT_TRUE(gain->Serialize(record));

    CVSTStateData kept;
    ASSERT_TRUE(kept.DeSerialize(record));
    const CVSTStateData copy(kept);
    CMemDataObject written;
    // Writing from the copy, not from the object that was read, shows that copying carries the
    // entries along.
    ASSERT_TRUE(copy.Serialize(written));
    for (const char* name :
         {"version", "bypassed", "uniqueID", "p0", "p1", "programNumber", "programName"})
        EXPECT_TRUE(written.HasValue(name)) << name;
    double p0 = 0.0;
    EXPECT_TRUE(written.ReadDouble("p0", p0));
    EXPECT_DOUBLE_EQ(p0, 0.25);

    // The kept record read back into a plug-in.
    VstAdapterPtr other = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
    EXPECT_TRUE(other->DeSerialize(written));
    EXPECT_DOUBLE_EQ(VstAdapterParam(*other, 0), 0.25);

    // A complete record with fewer parameters leaves none behind; an incremental one keeps them.
    record.RemoveValue("p1");
    record.RemoveValue("programName");
    // An incremental record succeeds without the program name, and what it lacks stays as it was.
    EXPECT_TRUE(kept.DeSerialize(Tovik::Testing::CIncrementalView(record)));
    EXPECT_TRUE(kept.GetData().HasValue("p1"));
    EXPECT_TRUE(kept.GetData().HasValue("programName"));
    // The missing program name makes the complete read fail, since a version-2 record has to have
    // one. The kept entries are dropped all the same, so a failed read still changes the data.
    EXPECT_FALSE(kept.DeSerialize(record));
    EXPECT_FALSE(kept.GetData().HasValue("p1"));
    EXPECT_FALSE(kept.GetData().HasValue("programName"));
}

// One integer entry copied by the record's rule, for every kind of source and kept entry.
TEST(VSTPluginAdapter, StateDataCopiesAnIntegerEntryByOneRule) {
    // None stands for an entry that is absent, both when setting up a case and when checking its
    // result.
    enum class EVstEntry { Int, Text, None };
    struct SCase {
        bool incremental;
        EVstEntry source;
        EVstEntry kept;
        bool answer;
        EVstEntry after; // Int: 5 from the source, Text/Int-old: the kept entry untouched
    };
    // The rule behind the rows: an integer in the source replaces whatever was kept and answers
    // true. Anything else answers false, and then a complete source removes the kept entry while
    // an incremental one leaves it. For example, the text "five" over a kept 9 leaves nothing in
    // the complete case and 9 in the incremental one.
    const SCase cases[] = {
        {false, EVstEntry::Int, EVstEntry::Int, true, EVstEntry::Int},
        {false, EVstEntry::Int, EVstEntry::Text, true, EVstEntry::Int},
        {false, EVstEntry::Int, EVstEntry::None, true, EVstEntry::Int},
        {false, EVstEntry::None, EVstEntry::Int, false, EVstEntry::None},
        {false, EVstEntry::None, EVstEntry::Text, false, EVstEntry::None},
        {false, EVstEntry::None, EVstEntry::None, false, EVstEntry::None},
        {false, EVstEntry::Text, EVstEntry::Int, false, EVstEntry::None},
        {true, EVstEntry::Int, EVstEntry::Text, true, EVstEntry::Int},
        {true, EVstEntry::None, EVstEntry::Int, false, EVstEntry::Int},
        {true, EVstEntry::None, EVstEntry::Text, false, EVstEntry::Text},
        {true, EVstEntry::None, EVstEntry::None, false, EVstEntry::None},
        {true, EVstEntry::Text, EVstEntry::Int, false, EVstEntry::Int},
    };
    // The kept record takes its entries in their own types, so a kept text is "programName".
    const auto put = [](CMemDataObject& data, const char* name, EVstEntry entry, int number) {
        // An entry of kind None writes nothing, which is how the absent cases arise.
        if (entry == EVstEntry::Int)
            data.WriteInt(name, number);
        else if (entry == EVstEntry::Text)
            data.WriteString(name, "five");
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "incremental " << c.incremental << " source " << static_cast<int>(c.source)
                     << " kept " << static_cast<int>(c.kept));
        const char* name = c.kept == EVstEntry::Text ? "programName" : "programNumber";
        CMemDataObject source;
        put(source, name, c.source, 5);
        CMemDataObject keptRecord;
        put(keptRecord, name, c.kept, 9);
        CVSTStateData kept;
        // The record holds one entry at most, so it is read as incremental. A complete read would
        // fail for all the entries it lacks.
        ASSERT_TRUE(kept.DeSerialize(Tovik::Testing::CIncrementalView(keptRecord)));
        const bool answer = c.incremental
                                ? kept.CopyIntEntry(Tovik::Testing::CIncrementalView(source), name)
                                : kept.CopyIntEntry(source, name);
        EXPECT_EQ(answer, c.answer);
        int number = 0;
        char* text = nullptr;
        const bool isInt = kept.GetData().ReadInt(name, number);
        // The text is tried only when no integer could be read. It is an array the caller must
        // free, and it remains null when nothing was read, which delete[] accepts.
        const bool isText = !isInt && kept.GetData().ReadString(name, text);
        delete[] text;
        switch (c.after) {
        case EVstEntry::Int:
            EXPECT_TRUE(isInt);
            // The source holds 5 and the kept record 9, so the number tells a copied entry from
            // one left alone.
            EXPECT_EQ(number, c.answer ? 5 : 9);
            break;
        case EVstEntry::Text:
            EXPECT_TRUE(isText);
            break;
        case EVstEntry::None:
            EXPECT_FALSE(kept.GetData().HasValue(name));
            break;
        }
    }
    // A document that holds numbers as text reads them as integers.
    Tovik::Serialization::CXmlDataObject document("State", 0);
    document.WriteString("programNumber", "5");
    CVSTStateData kept;
    // Nothing was kept before, so the integer found afterwards can only come from the document's
    // text "5".
    EXPECT_TRUE(kept.CopyIntEntry(document, "programNumber"));
    int number = 0;
    EXPECT_TRUE(kept.GetData().ReadInt("programNumber", number));
    EXPECT_EQ(number, 5);
}

// Records of both versions read over a kept record of another plug-in state, complete and
// incremental, then written and read again entry for entry.
TEST(VSTPluginAdapter, StateDataFollowsCompleteAndIncrementalRecords) {
    // Builds a record with the given number of parameter values. Program entries are added only
    // above version 1, as a version-1 record has none.
    const auto record = [](int version, int values, bool chunk) {
        CMemDataObject data;
        data.WriteInt("version", version);
        data.WriteBool("bypassed", true);
        data.WriteInt("uniqueID", 1234);
        if (chunk)
            data.WriteData("chunk", "abc", 3);
        if (version > 1) {
            data.WriteInt("programNumber", 3);
            data.WriteString("programName", "Three");
        }
        for (int i = 0; i < values; ++i)
            data.WriteDouble(("p" + std::to_string(i)).c_str(), 0.1 * i);
        return data;
    };
    const auto countValues = [](const CVSTStateData& kept) {
        int n = 0;
        // Counts upwards until the first missing name: p0 to p4 give 5. Values behind a gap would
        // not be counted, which is why p9 is also checked by name below.
        while (kept.GetData().HasValue(("p" + std::to_string(n)).c_str()))
            ++n;
        return n;
    };
    {
        CVSTStateData kept;
        ASSERT_TRUE(kept.DeSerialize(record(2, 10, false)));
        // Five values over ten: p0 to p4 are replaced and p5 to p9 stay, so the count remains 10.
        // The temporary record lives until the end of the statement, long enough for the view.
        EXPECT_TRUE(kept.DeSerialize(Tovik::Testing::CIncrementalView(record(1, 5, false))));
        EXPECT_EQ(countValues(kept), 10);
        EXPECT_TRUE(kept.GetData().HasValue("programNumber")); // version 1 leaves them alone
        // The same five values as a complete record cut the list to five.
        EXPECT_TRUE(kept.DeSerialize(record(1, 5, false)));
        EXPECT_EQ(countValues(kept), 5);
        EXPECT_FALSE(kept.GetData().HasValue("p9"));
        EXPECT_TRUE(kept.GetData().HasValue("programNumber"));
        // A version-2 record without program entries: a stale program number is not kept.
        CMemDataObject noProgram = record(2, 5, false);
        noProgram.RemoveValue("programNumber");
        // Version 2 requires the program entries, so the read fails, and the number kept from the
        // earlier record is removed instead of being taken for this record's own.
        EXPECT_FALSE(kept.DeSerialize(noProgram));
        EXPECT_FALSE(kept.GetData().HasValue("programNumber"));
        // A complete record with a chunk leaves none of the kept values behind.
        EXPECT_TRUE(kept.DeSerialize(record(2, 0, true)));
        EXPECT_EQ(countValues(kept), 0);
        EXPECT_TRUE(kept.GetData().HasValue("chunk"));
    }
    for (const bool incremental : {false, true}) {
        CVSTStateData kept;
        ASSERT_TRUE(kept.DeSerialize(record(2, 4, false)));
        CMemDataObject written;
        ASSERT_TRUE(kept.Serialize(written));
        CVSTStateData again;
        // Starts from nine values, so that p4 to p8 exist here and are missing from the record of
        // four read next.
        ASSERT_TRUE(again.DeSerialize(record(1, 9, false)));
        if (incremental)
            EXPECT_TRUE(again.DeSerialize(Tovik::Testing::CIncrementalView(written)));
        else
            EXPECT_TRUE(again.DeSerialize(written));
        CMemDataObject rewritten;
        ASSERT_TRUE(again.Serialize(rewritten));
        for (const char* name : {"version", "bypassed", "uniqueID", "programNumber", "programName",
                                 "p0", "p1", "p2", "p3"})
            EXPECT_TRUE(rewritten.HasValue(name)) << name;
        // Only what the complete record lacked is gone; the incremental read keeps it.
        EXPECT_EQ(rewritten.HasValue("p4"), incremental);
        // The last of the nine old values is checked too, so a complete read that removed only the
        // first surplus value would fail here.
        EXPECT_EQ(rewritten.HasValue("p8"), incremental);
    }
}

// Damages written records at random and reads the result with both readers, the plug-in and the
// state data. What they answer does not matter, only that each call returns.
TEST(VSTPluginAdapter, MutatedRecordsReadWithoutHarm) {
    VstAdapterPtr gain = VstAdapterCreate(TOVIK_TEST_VST2_GAIN);
    VstAdapterPtr synth = VstAdapterCreate(TOVIK_TEST_VST2_SYNTH);
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(synth, nullptr);
    std::vector<std::string> originals;
    // The two adapters supply both forms of record, one with parameter values and one with a
    // chunk.
    for (CVSTPluginAdapter* adapter : {gain.get(), synth.get()}) {
        Tovik::Serialization::CXmlDataObject document("State", 0);
        ASSERT_TRUE(adapter->Serialize(document));
        char* text = nullptr;
        document.ToString(text);
        // Takes ownership before the assertion, so the text is freed however the loop body is
        // left.
        const std::unique_ptr<char[]> owned(text);
        ASSERT_NE(text, nullptr);
        originals.emplace_back(text);
    }
    Tovik::Testing::CMutator mutator;
    std::size_t next = 0;
    // The budget decides when the loop ends, which keeps the running time of this test bounded.
    for (Tovik::Testing::CFuzzBudget budget(1500, std::chrono::milliseconds(1000));
         budget.Next();) {
        // The counter alternates between the two originals: 0, 1, 0, 1 and so on.
        const std::string mutated = mutator.Mutate(originals[next++ % originals.size()]);
        Tovik::Serialization::CXmlDataObject document("State", 0);
        // Text that is no longer a readable document never reaches the record readers, so it is
        // passed over.
        if (!document.Parse(mutated.c_str(), static_cast<int>(mutated.size())))
            continue;
        // The same plug-in reads every record, so each one meets the state left by those before
        // it, while `kept` below starts empty each time.
        gain->DeSerialize(document);
        CVSTStateData kept;
        kept.DeSerialize(document);
        CMemDataObject written;
        // Whatever the read left behind, complete or not, must also be writable.
        kept.Serialize(written);
    }
}

} // namespace
