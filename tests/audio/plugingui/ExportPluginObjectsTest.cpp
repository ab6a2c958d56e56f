/*
 * Exports a whole plug-in instance into a skin model and checks which objects appear there, under
 * which identifiers, and how they stay in step with their sources. SExport joins a plug-in over
 * CExportFilter to a model whose timers and queue are driven by hand: a source changes, Turn ticks
 * and empties the queue, and then the proxies and command counts are compared. Tests that need
 * other sources put them into the connections table before calling Export. The model has to be
 * cleared while the sources it listens to still exist, which governs the order of declarations.
 */
#include "audio/plugingui/export/ExportPluginObjects.h"

#include "appengine/skin/model/SkinModel.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/DSPStateProperty.h"
#include "audio/plugin/PluginTestHost.h"
#include "audio/plugingui/ExportTestDoubles.h"
#include "core/Collection.h"
#include "core/Dirty.h"
#include "core/RefreshTime.h"
#include "core/runtime/DynamicObject.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CaptureObjectTimerProxy.h"
#include "datamodel/capture/ProxyTestSupport.h"
#include "datamodel/capture/TestInvokers.h"
#include "datamodel/capture/TestParams.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/Function.h"
#include "products/wah/WahParams.h"
#include "products/wah/WahProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using DataModel::Objects::CMTSharedMetadata;
using DataModel::Objects::CParamInfo;
using Tovik::Testing::CFunctionCommand;
using Tovik::Testing::CManualTimers;
using Tovik::Testing::CQueueInvoker;

// Null has two meanings here: nothing is registered under the identifier, or the object there does
// not offer the interface I. KindOf tells them apart by asking for the bare object first.
template <class I>
I* FindInModel(AppEngine::CSkinModel& model, const std::string& id) {
    Runtime::IDynamicObject* object = model.GetObjects().GetObject(id.c_str());
    return object ? Runtime::QueryInterface<I>(*object) : nullptr;
}

// What the model holds under an identifier: its kind, "w " before a writable one.
std::string KindOf(AppEngine::CSkinModel& model, const std::string& id) {
    using namespace DataModel;
    if (!model.GetObjects().GetObject(id.c_str()))
        return "absent";
    // For each kind the writable interface is tried before the const one, because a writable
    // object answers to both. With the order reversed "dsp.input0" would be reported as "param"
    // instead of "w param".
    if (FindInModel<ICaptureParam>(model, id))
        return "w param";
    if (FindInModel<IConstCaptureParam>(model, id))
        return "param";
    if (FindInModel<ICaptureCurve>(model, id))
        return "w curve";
    if (FindInModel<IConstCaptureCurve>(model, id))
        return "curve";
    if (FindInModel<ICaptureString>(model, id))
        return "w string";
    if (FindInModel<IConstCaptureString>(model, id))
        return "string";
    if (FindInModel<ICaptureSurface>(model, id))
        return "w surface";
    if (FindInModel<IConstCaptureSurface>(model, id))
        return "surface";
    if (FindInModel<ICaptureCustomProperty>(model, id))
        return "w property";
    if (FindInModel<IConstCaptureCustomProperty>(model, id))
        return "property";
    // An object is there but offers none of the interfaces above, as with "midi.last_message".
    return "other";
}

// The index follows the prefix without a separator: "dsp.input" and 3 give "dsp.input3".
std::string IndexedName(const char* prefix, int index) {
    return prefix + std::to_string(index);
}

// Null for an absent identifier and also for an object that is not a parameter. The const
// interface is enough, since writable parameters offer it as well.
const char* InfoNameOf(AppEngine::CSkinModel& model, const std::string& id) {
    auto* param = FindInModel<DataModel::IConstCaptureParam>(model, id);
    return param ? param->GetInfo().GetName() : nullptr;
}

// Metadata shared by input parameter 4 and input property 1 of the export filter. Besides
// "persistent" it holds the "locked" switch, which ChangeCommandsFollowWhatTheStateSaves later
// creates by that name to change the metadata alone.
CMTSharedMetadata UnsavedMetadata() {
    CMTSharedMetadata metadata;
    metadata.AddConstParam("persistent", CParamInfo(1, 0, 1, 0, "persistent"));
    metadata.AddLockedParam(false);
    return metadata;
}

// The run filter with one object of every kind: parameter 3 a momentary switch (type 3),
// parameter 4 not saved with the state; input property 0 read-only, input property 1 not saved.
class CExportFilter : public Tovik::Testing::CRunFilter {
public:
    CExportFilter() {
        using namespace DataModel::Objects;
        // The host puts its bypass in front, so filter parameter k is exported as "dsp.input" plus
        // k + 1: the momentary switch at 3 becomes "dsp.input4", the unsaved one at 4 becomes
        // "dsp.input5", and "dsp.input6" does not exist.
        InputParamsInfo().SetSize(5, false);
        InputParamsInfo()[3] = CParamInfo(3, 0, 1, 0, "Momentary");
        InputParamsInfo()[4] = CParamInfo(2, 0, 10, 0, "Unsaved");
        const CMTSharedMetadata unsaved = UnsavedMetadata();
        InputParamsInfo()[4].SetObjectsFactory(&unsaved);
        InputStringsInfo().SetSize(1, false);
        InputStringsInfo()[0] = CStringInfo("Text", nullptr, "start");
        OutputStringsInfo().SetSize(1, false);
        OutputStringsInfo()[0] = CStringInfo("Status", nullptr, "");
        InputCurvesInfo().SetSize(1, false);
        InputCurvesInfo()[0] = CCurveInfo("Curve");
        OutputCurvesInfo().SetSize(1, false);
        OutputCurvesInfo()[0] = CCurveInfo("Response");
        InputSurfacesInfo().SetSize(1, false);
        InputSurfacesInfo()[0] = CSurfaceInfo("Map");
        OutputSurfacesInfo().SetSize(1, false);
        OutputSurfacesInfo()[0] = CSurfaceInfo("Field");
        InputPropertiesInfo().SetSize(2, false);
        // This "read_only" entry is what makes property 0 appear twice in the model: a const
        // object under its plain identifier and a writable one under ".rw". Property 1 has no such
        // entry and gets a single writable object.
        CMTSharedMetadata readOnly;
        readOnly.AddConstParam("read_only", CParamInfo(0, 0, 1, 1, "read_only"));
        InputPropertiesInfo()[0].SetObjectsFactory(&readOnly);
        InputPropertiesInfo()[1].SetObjectsFactory(&unsaved);
        OutputPropertiesInfo().SetSize(1, false);
        m_status.SetValue(0, "idle");
        // These three vectors hold pointers to members of this same filter, so the values they
        // show live exactly as long as the vectors do.
        m_response.SetPointer(0, &m_curve);
        m_field.SetPointer(0, &m_surface);
        m_level.SetPointer(0, &m_property);
    }
    // A clone is built afresh instead of copied, so its pointer vectors refer to its own m_curve,
    // m_surface and m_property. A memberwise copy would leave them pointing into the source
    // filter. Changes made to this filter after construction do not carry over.
    IFilter* Clone() const override { return new CExportFilter(); }

    const Containers::IConstValueVector<const char*>& GetOutputStringsValues() const override {
        return m_status;
    }
    // The index into m_dirty is fixed per kind of output: 0 strings, 1 curves, 2 surfaces, 3
    // properties. Two kinds sharing an index would also share their change flags.
    Containers::IVector<Core::IDirty>& GetOutputStringsDirty() override { return m_dirty[0]; }
    const Containers::IConstValueVector<const Math::IFunction&>&
    GetOutputCurvesValues() const override {
        return m_response;
    }
    Containers::IVector<Core::IDirty>& GetOutputCurvesDirty() override { return m_dirty[1]; }
    const Containers::IConstValueVector<const Math::IBinaryFunction&>&
    GetOutputSurfacesValues() const override {
        return m_field;
    }
    Containers::IVector<Core::IDirty>& GetOutputSurfacesDirty() override { return m_dirty[2]; }
    const Containers::IConstValueVector<const DataModel::Objects::IDynamicPropertyValue&>&
    GetOutputPropertiesValues() const override {
        return m_level;
    }
    Containers::IVector<Core::IDirty>& GetOutputPropertiesDirty() override { return m_dirty[3]; }
    using CBaseCoreDSPFilter::InputCurvesInfo;
    using CBaseCoreDSPFilter::InputSurfacesInfo;
    using CBaseCoreDSPFilter::OutputPropertiesInfo;
    using CBaseCoreDSPFilter::OutputStringsInfo;
    using CBaseCoreDSPFilter::OutputSurfacesInfo;

private:
    using CDirtyFlags = CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty,
                                                          Containers::IVector<Core::IDirty>>;
    // Each output vector is built for one element, matching the size of 1 that the constructor
    // gives to the description of the same kind. Another output needs both raised, and its
    // collection in m_dirty as well.
    Containers::ValueVector<const char*, Core::CCharString> m_status{1};
    Math::CConstantFunction m_curve{2.0};
    Containers::TPointersValueVector<Math::IFunction> m_response{1};
    Math::CConstantBinaryFunction m_surface{3.0};
    Containers::TPointersValueVector<Math::IBinaryFunction> m_field{1};
    Tovik::Testing::CNumberProperty m_property{4};
    Containers::TPointersValueVector<DataModel::Objects::IDynamicPropertyValue> m_level{1};
    CDirtyFlags m_dirty[4] = {CDirtyFlags(1), CDirtyFlags(1), CDirtyFlags(1), CDirtyFlags(1)};
};

// A skin model of the test's thread (its timer ticks and its queue runs when the test says so)
// and a plug-in instance over the export filter, its host parameters given to the editor.
struct SExport {
    // The order of these members matters. The model is given pointers to the timers and the
    // invoker, so both come before it and are destroyed after it, and so does the host, which
    // holds the sources.
    CManualTimers timers;
    CQueueInvoker invoker;
    Tovik::Testing::CPluginTestHost host;
    // Initialised from host.internals, so it has to be declared after the host. This happens
    // before the constructor body calls host.Init().
    Tovik::Testing::CHostParams outputs{host.internals->GetOutputParamsInfo()};
    AppEngine::CSkinModel model{&timers, &invoker, nullptr, nullptr};
    CGUIConnections connections;
    // Taken when the struct is built, so an SExport must be created on the thread that later calls
    // Turn; otherwise Count would treat proper runs as stray.
    std::thread::id modelThread = std::this_thread::get_id();
    std::atomic<int> changes{0}, valueChanges{0}, strayRuns{0};
    CFunctionCommand change{[this] {
        Count(changes);
    }};
    CFunctionCommand valueChange{[this] {
        Count(valueChanges);
    }};
    std::atomic<int> midiInputs{0}, midiOutputs{0};
    CFunctionCommand midiInput{[this] {
        Count(midiInputs);
    }};
    CFunctionCommand midiOutput{[this] {
        Count(midiOutputs);
    }};

    explicit SExport(AudioPluginOptions options = {}, CExportFilter* filter = new CExportFilter())
        : host(options, filter) {
        host.Init();
        // The connections are kept as a member instead of being passed straight on, so that a test
        // can replace entries of their table between construction and Export.
        connections = host.internals->GetGUIConnections(host.params.get(), &outputs);
        model.SetEnabled(true);
    }
    // The commands and counters are declared after the model and are therefore destroyed before
    // it. Clearing here removes the exported objects while the commands they refer to are still
    // alive.
    ~SExport() { model.Clear(); }

    // Without arguments there is no filter and no polling. The four commands handed over are
    // members, so the export may be used for as long as this struct exists.
    void Export(AppEngine::ISkinModelExposure* filter = nullptr, bool polling = false) {
        ExportPluginObjects(connections, model, filter, &change, &valueChange, &midiInput,
                            &midiOutput, polling);
    }
    // A tick of the model's timers, then what they and other threads posted to its thread.
    void Turn() {
        // The tick comes first so that whatever it posts runs in the same turn. In the other order
        // a posted change would show only after the next Turn.
        timers.Tick();
        invoker.RunQueue();
    }
    // Shared by the four commands. The counters are atomic because a command run on a wrong thread
    // must still be counted correctly; it then also shows up in strayRuns.
    void Count(std::atomic<int>& counter) {
        ++counter;
        if (std::this_thread::get_id() != modelThread)
            ++strayRuns;
    }
    // strayRuns is left alone on purpose of the checks: it adds up over all cases of a test, so a
    // single comparison at the end covers every one of them.
    void ResetCounts() { changes = valueChanges = midiInputs = midiOutputs = 0; }
};

TEST(ExportPluginObjects, FilterObjectsUnderTheirIdentifiersEachWithItsCompanion) {
    SExport f;
    f.Export();
    // The companion flag tells whether the identifier followed by ".paused" must exist too. For
    // the ".rw" row this means that "dsp.input_property0.rw.paused" must be absent, as the one
    // companion belongs to the plain identifier.
    struct Row {
        const char* id;
        const char* kind;
        bool companion;
    } rows[] = {
        {"dsp.input0", "w param", true},
        {"dsp.input4", "w param", true},
        {"dsp.output0", "param", true},
        {"dsp.input_curve0", "w curve", true},
        {"dsp.output_curve0", "curve", true},
        {"dsp.input_string0", "w string", true},
        {"dsp.output_string0", "string", true},
        {"dsp.input_surface0", "w surface", true},
        {"dsp.output_surface0", "surface", true},
        {"dsp.input_property0", "property", true},
        {"dsp.input_property0.rw", "w property", false},
        {"dsp.input_property1", "w property", true},
        {"dsp.input_property1.rw", "absent", false},
        {"dsp.output_property0", "property", true},
        {"dsp.input5", "w param", true},
        {"dsp.input6", "absent", false},
        {"dsp.private_output0", "absent", false},
    };
    for (const Row& row : rows) {
        // KindOf returns a std::string, so this compares the text and not the addresses of two
        // literals.
        EXPECT_EQ(KindOf(f.model, row.id), row.kind) << row.id;
        const std::string companion = std::string(row.id) + ".paused";
        EXPECT_EQ(KindOf(f.model, companion), row.companion ? "w param" : "absent") << companion;
    }
    // The input parameters are the host's, master bypass first.
    EXPECT_STREQ(InfoNameOf(f.model, "dsp.input0"), "Bypass");
    EXPECT_STREQ(InfoNameOf(f.model, "dsp.input1"), "Gain");
    // An output's companion is named after the output, any other after itself.
    EXPECT_STREQ(InfoNameOf(f.model, "dsp.output0.paused"), "dsp.output0");
    EXPECT_STREQ(InfoNameOf(f.model, "dsp.input0.paused"), "dsp.input0.paused");
    EXPECT_STREQ(InfoNameOf(f.model, "dsp.output_curve0.paused"), "dsp.output_curve0.paused");
}

TEST(ExportPluginObjects, OnlyWhatTheFilterAccepts) {
    SExport f;
    // Built with false, the exposure accepts only what is named to it by Expose.
    AppEngine::CSkinModelExposure filter(false);
    filter.Expose("dsp.input0");
    f.Export(&filter);
    EXPECT_EQ(KindOf(f.model, "dsp.input0"), "w param");
    // The last control change is there for every skin, whatever the filter says.
    EXPECT_EQ(KindOf(f.model, "midi.last_message"), "other");
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        f.model.GetObjects().CreateNamesIterator());
    int count = 0;
    for (names->First(); !names->IsEnd(); names->Next())
        ++count;
    // The two are "dsp.input0" and "midi.last_message". The companion "dsp.input0.paused" was not
    // exposed and so is missing as well: accepting an object does not bring its companion along.
    EXPECT_EQ(count, 2);
}

TEST(ExportPluginObjects, CompanionPausesItsProxy) {
    SExport f;
    f.Export();
    auto* pause = FindInModel<DataModel::ICaptureParam>(f.model, "dsp.input1.paused");
    auto* gain = FindInModel<DataModel::IConstCaptureParam>(f.model, "dsp.input1");
    ASSERT_NE(pause, nullptr);
    ASSERT_NE(gain, nullptr);
    // The companion itself takes its value at once; no turn is needed before the next line reads
    // it back.
    pause->SetValue(1);
    EXPECT_EQ(pause->GetValue(), 1.0);
    (*f.host.params)[1].SetValue(7.0);
    // A full turn passes while the proxy is paused, so the old value below is the effect of the
    // pause and not of a missing tick.
    f.Turn();
    EXPECT_NE(gain->GetValue(), 7.0);
    pause->SetValue(0);
    // Nobody writes the source again after the pause ends. The proxy has to pick up the 7 it
    // missed by itself at this turn.
    f.Turn();
    EXPECT_EQ(gain->GetValue(), 7.0);

    // A read-only property's companion pauses the writable proxy under ".rw".
    using CWritable = DataModel::CCaptureCustomPropertyTimerProxy;
    using CReadOnly = DataModel::CConstCaptureCustomPropertyTimerProxy;
    // The lookup uses the const interface for both objects; the dynamic_cast to the proxy class
    // then gives access to IsPaused, and yields null if the model holds an object of another
    // class.
    auto* writable = dynamic_cast<CWritable*>(
        FindInModel<DataModel::IConstCaptureCustomProperty>(f.model, "dsp.input_property0.rw"));
    auto* readOnly = dynamic_cast<CReadOnly*>(
        FindInModel<DataModel::IConstCaptureCustomProperty>(f.model, "dsp.input_property0"));
    ASSERT_NE(writable, nullptr);
    ASSERT_NE(readOnly, nullptr);
    // The cast brings both pointers to one type so that they can be compared. It shows that the
    // two identifiers lead to two separate proxies, without which the different pause states below
    // would mean nothing.
    EXPECT_NE(static_cast<CReadOnly*>(writable), readOnly);
    FindInModel<DataModel::ICaptureParam>(f.model, "dsp.input_property0.paused")->SetValue(1);
    EXPECT_TRUE(writable->IsPaused());
    EXPECT_FALSE(readOnly->IsPaused());
}

// Which inputs run the editor's commands, all on the model's thread: a change made on another
// thread reaches them at the next tick (values) or the next turn of the model's queue (metadata).
TEST(ExportPluginObjects, ChangeCommandsFollowWhatTheStateSaves) {
    SExport f;
    f.Export();
    // The numbers are host indices, one above the filter's own because of the bypass: 4 is the
    // filter's parameter 3 and 5 its parameter 4.
    struct Case {
        int param;
        double value;
        int changes, valueChanges;
    } cases[] = {
        {1, 3.0, 1, 1}, // "Gain"
        {4, 1.0, 1, 0}, // the momentary switch: saved, but no value change
        {5, 1.0, 0, 0}, // not saved
    };
    for (const Case& c : cases) {
        f.ResetCounts();
        // Joining at once means the change is complete before the next check. A count of 0 there
        // shows that the writing thread ran no command itself and that the change is waiting for
        // the turn.
        std::thread([&] { (*f.host.params)[c.param].SetValue(c.value); }).join();
        EXPECT_EQ(f.changes, 0) << c.param;
        f.Turn();
        EXPECT_EQ(f.changes, c.changes) << c.param;
        EXPECT_EQ(f.valueChanges, c.valueChanges) << c.param;
    }
    // The unsaved parameter's description carries a "locked" switch: its change runs both, once.
    f.ResetCounts();
    auto* unsaved = FindInModel<DataModel::IConstCaptureParam>(f.model, "dsp.input5");
    ASSERT_NE(unsaved, nullptr);
    // The description is handed out as const, but creating an object from its metadata needs a
    // non-const factory.
    auto* metadata =
        const_cast<Runtime::IClonableNamedObjectsFactory*>(unsaved->GetInfo().GetObjectsFactory());
    ASSERT_NE(metadata, nullptr);
    const char* guid = Runtime::TTypeInfoTraits<DataModel::ICaptureParam>::GUID;
    // The cast relies on the GUID: it names the interface that the returned pointer stands for, so
    // the two must always name the same type.
    auto* locked = static_cast<DataModel::ICaptureParam*>(metadata->CreateObject("locked", guid));
    ASSERT_NE(locked, nullptr);
    // Only the metadata changes here, not the parameter's value. The parameter's own change ran no
    // command in the last case above, so the counts of 1 that follow come from the switch.
    std::thread([&] { locked->SetValue(1); }).join();
    EXPECT_EQ(f.changes, 0);
    f.Turn();
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.valueChanges, 1);
    // The object goes back to the factory that made it, under the same GUID, once the turn has
    // delivered its change.
    metadata->DestroyObject(locked, guid);
    EXPECT_EQ(f.strayRuns, 0);
}

// A source that never notifies is followed at each tick only when the caller asks for polling.
TEST(ExportPluginObjects, PollingReachesTheInputParameters) {
    // Stands for a source whose value changes behind the model's back: the test assigns silent
    // directly, so no setter runs and no listener is told.
    struct CSilentParam : Tovik::Testing::CFreeParam {
        double GetStoredValue() const override { return silent; }
        double silent = 0.0;
    };
    class CParams : public ICaptureParams {
    public:
        int GetCount() const override { return 1; }
        const DataModel::ICaptureParam* GetItem(int) const override { return &param; }
        DataModel::ICaptureParam* GetItem(int) override { return &param; }
        CSilentParam param;
    };
    for (bool polling : {false, true}) {
        // The params are declared after the export and so are destroyed before it. The explicit
        // Clear at the end of the loop body is therefore needed: the destructor of SExport would
        // clear the model only after its source is gone.
        SExport f;
        CParams params;
        f.connections.GetTable().inputParams = &params;
        f.Export(nullptr, polling);
        params.param.silent = 3.0;
        f.Turn();
        // Without polling the proxy keeps the 0.0 it had at the export, even though a tick has
        // passed; with polling the same tick reads 3.0.
        EXPECT_EQ(FindInModel<DataModel::IConstCaptureParam>(f.model, "dsp.input0")->GetValue(),
                  polling ? 3.0 : 0.0);
        f.model.Clear();
    }
}

// Clearing the model takes every listener of the export off the sources, while another thread
// keeps changing them.
TEST(ExportPluginObjects, ClearedWhileAnotherThreadChangesTheSources) {
    SExport f;
    f.Export();
    std::atomic<bool> stop{false};
    // No ASSERT may stand between here and the join: it would return from the test and destroy a
    // joinable std::thread, which ends the program.
    std::thread writer([&] {
        // The values run from 0 to 9 over and over, so nearly every write is a real change. One
        // parameter is saved with the state and the other is not, which puts both kinds of
        // listener under load.
        for (int i = 0; !stop.load(); ++i) {
            (*f.host.params)[1].SetValue(i % 10);
            (*f.host.params)[5].SetValue(i % 10);
        }
    });
    for (int turn = 0; turn < 20; ++turn)
        f.Turn();
    // Runs on the model's thread while the writer is still active, so listeners are removed in the
    // middle of notifications.
    f.model.Clear();
    EXPECT_EQ(f.timers.GetCount(), 0);
    // Changes after the clear reach no listener of the export (AddressSanitizer would see it).
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    writer.join();
    // Runs whatever is still queued now that the exported objects are gone. After the join nothing
    // can be added behind it.
    f.invoker.RunQueue();
}

// A second export into the same model: its objects are refused, handed over anyway and
// destroyed once with the model, and none of them runs a command.
TEST(ExportPluginObjects, SecondExportIsRefusedButOwned) {
    SExport f;
    f.Export();
    // Taken after the first export as the measure for the second: the refused objects still
    // register timers of their own, which doubles the count, and clearing must bring all of them
    // back to zero.
    const int timers = f.timers.GetCount();
    f.Export();
    EXPECT_EQ(f.timers.GetCount(), 2 * timers);
    (*f.host.params)[1].SetValue(2.0);
    f.Turn();
    // One change gives 1 and not 2, although two sets of proxies now follow the same parameter.
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.valueChanges, 1);
    f.model.Clear();
    EXPECT_EQ(f.timers.GetCount(), 0);
}

// The wah's own instance: its private "Pedal Position" and its three response curves follow the
// filter after a block.
TEST(ExportPluginObjects, TheWahsPedalPositionAndResponsesFollowTheFilter) {
    CManualTimers timers;
    CQueueInvoker invoker;
    // The model is declared after the host, the timers and the invoker, so it is destroyed first
    // even if an ASSERT leaves the test early.
    Tovik::Testing::CPluginTestHost host({}, Products::Wah::CreateFilter());
    host.Init();
    CGUIConnections connections = host.internals->GetGUIConnections(host.params.get(), nullptr);
    AppEngine::CSkinModel model{&timers, &invoker, nullptr, nullptr};
    model.SetEnabled(true);
    // The filter and all four commands are null: the export then takes everything and has no
    // command to run.
    ExportPluginObjects(connections, model, nullptr, nullptr, nullptr, nullptr, nullptr, false);

    auto* pedal = FindInModel<DataModel::IConstCaptureParam>(model, "dsp.private_output0");
    ASSERT_NE(pedal, nullptr);
    EXPECT_STREQ(pedal->GetInfo().GetName(), "Pedal Position");
    EXPECT_EQ(KindOf(model, "dsp.private_output0.paused"), "w param");
    DataModel::IConstCaptureCurve* curves[3] = {};
    for (int k = 0; k < 3; ++k) {
        curves[k] =
            FindInModel<DataModel::IConstCaptureCurve>(model, IndexedName("dsp.output_curve", k));
        ASSERT_NE(curves[k], nullptr) << k;
    }
    EXPECT_EQ(KindOf(model, "dsp.output_curve3"), "absent");
    // Every plug-in parameter's assignment, the master bypass first; no engine, meter or
    // configuration selection in its options.
    EXPECT_STREQ(InfoNameOf(model, "midi.input0.cc"), "Bypass CC");
    EXPECT_STREQ(InfoNameOf(model, "midi.input1.cc"), "In Gain CC");
    // The assignments run from 0 to 22, one for the bypass and one for each of 22 filter
    // parameters; 23 is the first index past the end.
    EXPECT_EQ(KindOf(model, "midi.input22.cc"), "w param");
    EXPECT_EQ(KindOf(model, "midi.input23.cc"), "absent");
    for (const char* id : {"dsp.running", "dsp.load", "dsp.audio_io_configuration"})
        EXPECT_EQ(KindOf(model, id), "absent") << id;

    // The filter's own index is raised by one because the bypass takes host index 0.
    const int position = 1 + Audio::DSP::Filters::kWahPosition;
    (*host.params)[position].SetValue(80.0);
    // The new position becomes visible in the output and the responses only by processing, so
    // blocks of the greatest size are run before the model's timers tick.
    for (int block = 0; block < 40; ++block)
        host.RunBlock(Tovik::Testing::CPluginTestHost::kMaxBlock);
    timers.Tick();
    // Read from the source after the tick, with no block processed in between. That is why the
    // comparison with the proxy can be exact instead of approximate.
    const double expected = connections.GetTable().privateOutputParams->GetItem(0)->GetValue();
    EXPECT_GT(expected, 0.0);
    EXPECT_EQ(pedal->GetValue(), expected);
    // Each curve shows the filter's response as it is now.
    auto* sources = connections.GetTable().outputCurves;
    for (int k = 0; k < 3; ++k) {
        // GetValue of the source hands over a function that the caller has to delete, hence the
        // unique_ptr. The proxy's GetValue is used in place.
        std::unique_ptr<Math::IFunction> now(sources->GetItem(k)->GetValue());
        EXPECT_EQ(curves[k]->GetValue().Evaluate(1000.0), now->Evaluate(1000.0)) << k;
    }
    model.Clear();
}

// The second half: what the export shows of the plug-in around its filter.

class CStateFactory : public ICustomPropertyFactory {
public:
    // Makes a new property at each call and keeps no pointer to it, so releasing it is left to
    // whoever asked.
    DataModel::ICaptureCustomProperty* CreateCustomProperty() override {
        return new DataModel::Objects::CCaptureCustomProperty();
    }
};

// The names the model's objects dictionary receives, in order.
class CAddedNames : public Core::TIArgCommand<Runtime::IConstDynamicObjectsDictionary::Entry&> {
public:
    void Execute(Runtime::IConstDynamicObjectsDictionary::Entry& entry) override {
        // Stored as a std::string, so the name stays valid after the entry has gone.
        names.emplace_back(entry.name);
    }
    std::vector<std::string> names;
};

// An empty name leaves only the counts in the shown text, as in "1 in-1 out"; a name goes in
// front, as in "Stereo (2 in-2 out)".
struct SConfiguration {
    int inputs, outputs;
    const char* name;
};

// The export filter offering the alternative configurations (none: without process
// information), the configuration selectable.
SExport* NewSelectableExport(const std::vector<SConfiguration>& alternatives,
                             bool processInfo = true) {
    // The caller owns the returned export and wraps it in a unique_ptr. The filter has to be
    // complete before SExport is built, because that constructor already initialises the host with
    // it.
    auto* filter = new CExportFilter();
    filter->hasProcessInfo = processInfo;
    auto& configurations = filter->ProcessInfo().GetIOConfigurations();
    // The collection is sized first, as the loop below assigns to existing elements by index.
    configurations.SetSize(static_cast<int>(alternatives.size()), false);
    for (int i = 0; i < static_cast<int>(alternatives.size()); ++i)
        configurations[i] = Audio::DSP::CIOConfiguration(
            alternatives[i].inputs, alternatives[i].outputs, alternatives[i].name);
    AudioPluginOptions options;
    options.ioConfigurationSelectable = true;
    return new SExport(options, filter);
}

// Every source present: two alternative configurations, an engine with its transport, a CPU
// meter and a DSP state.
struct SFullExport {
    // The sources outlive the model.
    Tovik::Testing::CTestTransport transport;
    Tovik::Testing::CTestEngine engine;
    Tovik::Testing::CTestMeter meter;
    CStateFactory state;
    // Declared last and so destroyed first, which clears the model while the four sources above
    // still exist.
    std::unique_ptr<SExport> run{NewSelectableExport({{1, 1, ""}, {2, 2, "Stereo"}})};

    SFullExport() {
        engine.transport = &transport;
        // SExport has already fetched its connections, so the extra sources are put into their
        // table afterwards. This works only because Export has not been called yet.
        PluginGUITable& table = run->connections.GetTable();
        table.processingStatus = &engine;
        table.cpuLoad = &meter;
        table.dspStateProperty = &state;
    }
};

// Builds the full list of identifiers that SFullExport must register, in order. The fixed part
// comes first, then the filter's objects, the controller's metadata, the last message and the MIDI
// assignments.
std::vector<std::string> ExpectedOrder() {
    std::vector<std::string> ids = {
        "dsp.sample_rate",
        "dsp.max_block_size",
        "dsp.audio_io_configuration",
        "dsp.connected_inputs_count",
        "dsp.connected_outputs_count",
        "dsp.input_busses_count",
        "dsp.output_busses_count",
        "dsp.latency",
        "dsp.state",
        "dsp.running",
        "dsp.transport.mtc_sync",
        "dsp.transport.midiclock_sync",
        "dsp.transport.mtc_output",
        "dsp.transport.midiclock_output",
        "dsp.transport.playing",
        "dsp.transport.recording",
        "dsp.transport.record_on_play",
        "dsp.transport.position",
        "dsp.transport.bpm",
        "dsp.transport.timesig.top",
        "dsp.transport.timesig.bottom",
        "dsp.load",
        "dsp.max_load",
    };
    // A companion is registered directly after its object: "dsp.input0", "dsp.input0.paused",
    // "dsp.input1" and so on.
    auto withCompanion = [&](const std::string& id) {
        ids.push_back(id);
        ids.push_back(id + ".paused");
    };
    for (int i = 0; i < 6; ++i)
        withCompanion(IndexedName("dsp.input", i));
    for (const char* id :
         {"dsp.output0", "dsp.input_curve0", "dsp.output_curve0", "dsp.input_string0",
          "dsp.output_string0", "dsp.input_surface0", "dsp.output_surface0"})
        withCompanion(id);
    // Written out by hand because the writable ".rw" object comes between the property and its
    // companion.
    ids.insert(ids.end(),
               {"dsp.input_property0", "dsp.input_property0.rw", "dsp.input_property0.paused"});
    withCompanion("dsp.input_property1");
    withCompanion("dsp.output_property0");
    ids.insert(ids.end(), {"dsp.controller.meta.locked", "midi.last_message",
                           "midi.last_message.channel", "midi.last_message.cc"});
    // Five names per assignment in this fixed order, so the six inputs below add 30 names and the
    // one output 5.
    auto assignment = [&](const std::string& prefix) {
        for (const char* field : {".channel", ".cc", ".min", ".max", ".enabled"})
            ids.push_back(prefix + field);
    };
    for (int i = 0; i < 6; ++i)
        assignment(IndexedName("midi.input", i));
    assignment("midi.output0");
    return ids;
}

TEST(ExportPluginObjects, WholePluginInTheRegistrationOrder) {
    SFullExport f;
    CAddedNames added;
    // Added before the export so that no name is missed, and removed before the checks because the
    // listener is destroyed before the model is.
    f.run->model.GetObjects().GetObjectAddedEvent().AddListener(&added);
    f.run->Export();
    f.run->model.GetObjects().GetObjectAddedEvent().RemoveListener(&added);
    const std::vector<std::string> expected = ExpectedOrder();
    std::vector<std::string> seen;
    // Names that are not in the expected list are dropped, so an additional object does not fail
    // the test. A missing, repeated or misplaced one does, since what remains must equal the list
    // exactly.
    for (const std::string& name : added.names)
        if (std::find(expected.begin(), expected.end(), name) != expected.end())
            seen.push_back(name);
    EXPECT_EQ(seen, expected);

    // A null name marks objects that are absent or no parameters; they have no parameter
    // description to compare.
    struct Row {
        const char* id;
        const char* kind;
        const char* name;
    } rows[] = {
        {"dsp.sample_rate", "param", "Sample Rate"},
        {"dsp.audio_io_configuration", "w param", "DSP Audio I/O Config"},
        {"dsp.input_busses_count", "param", "Audio Input Busses"},
        {"dsp.latency", "param", "Latency"},
        {"dsp.state", "w property", nullptr},
        {"dsp.running", "param", "DSP Running"},
        {"dsp.transport.midiclock_output", "w param", "MIDI Clock Output"},
        {"dsp.transport.playing", "w param", "Play"},
        {"dsp.transport.position", "w param", "Position"},
        {"dsp.transport.timesig.bottom", "w param", "Time Signature Bottom"},
        {"dsp.max_load", "param", "Max DSP Load"},
        {"dsp.controller.meta.locked", "w param", "Locked"},
        {"midi.last_message", "other", nullptr},
        {"midi.last_message.channel", "param", "Channel"},
        {"midi.last_message.cc", "param", "CC"},
        {"midi.input1.channel", "w param", "Gain Channel"},
        {"midi.input1.cc", "w param", "Gain CC"},
        {"midi.input1.min", "w param", "Gain min"},
        {"midi.input1.max", "w param", "Gain max"},
        {"midi.output0.enabled", "w param", "Level Enabled"},
        {"dsp.controller", "absent", nullptr},
        {"midi.input6.cc", "absent", nullptr},
        {"midi.output1.cc", "absent", nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(KindOf(f.run->model, row.id), row.kind) << row.id;
        if (row.name) {
            EXPECT_STREQ(InfoNameOf(f.run->model, row.id), row.name) << row.id;
        }
    }
    // Only the filter's objects have a companion.
    for (const char* id : {"dsp.load", "dsp.transport.playing", "dsp.audio_io_configuration",
                           "dsp.sample_rate", "midi.input0.cc", "dsp.state"})
        EXPECT_EQ(KindOf(f.run->model, std::string(id) + ".paused"), "absent") << id;
    // A min or max shows the parameter's own range and units.
    auto* min = FindInModel<DataModel::IConstCaptureParam>(f.run->model, "midi.input1.min");
    EXPECT_EQ(min->GetInfo().GetMax(), 10.0);
    // Sources without a change event are read on every tick.
    f.transport.position = 4096;
    f.run->Turn();
    EXPECT_EQ(FindInModel<DataModel::IConstCaptureParam>(f.run->model, "dsp.transport.position")
                  ->GetValue(),
              4096.0);
    EXPECT_EQ(FindInModel<DataModel::IConstCaptureParam>(f.run->model, "dsp.load")->GetValue(),
              0.25);
}

// The configuration's texts and range, and the counts' ranges, by what the plug-in offers.
TEST(ExportPluginObjects, ConfigurationTextsAndRanges) {
    // Each case lists the texts for -1 upwards, joined by semicolons. Because the semicolon
    // separates texts, the one in the name "Left;Right" must come out as a comma. The greatest
    // input count among the alternatives becomes the maximum, 2 in the first three cases; without
    // process information it is the largest 32-bit int, and there is no configuration object.
    struct Case {
        std::vector<SConfiguration> alternatives;
        bool processInfo;
        const char* texts; // null: no configuration object
        double inputsMax;
    } cases[] = {
        {{{1, 1, ""}, {2, 2, ""}}, true, "Auto;1 in-1 out;2 in-2 out", 2},
        {{{2, 2, "Stereo"}}, true, "Auto;Stereo (2 in-2 out)", 2},
        {{{1, 1, "Left;Right"}, {2, 2, ""}}, true, "Auto;Left,Right (1 in-1 out);2 in-2 out", 2},
        {{{1, 1, ""}}, false, nullptr, 2147483647.0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SExport> f(NewSelectableExport(c.alternatives, c.processInfo));
        f->Export();
        EXPECT_EQ(FindInModel<DataModel::IConstCaptureParam>(f->model, "dsp.connected_inputs_count")
                      ->GetInfo()
                      .GetMax(),
                  c.inputsMax);
        auto* config =
            FindInModel<DataModel::ICaptureParam>(f->model, "dsp.audio_io_configuration");
        if (!c.texts) {
            EXPECT_EQ(config, nullptr);
            continue;
        }
        ASSERT_NE(config, nullptr) << c.texts;
        const int count = static_cast<int>(c.alternatives.size());
        // The value -1 stands for "Auto" and the others index the alternatives. Two alternatives
        // give the range -1 to 1, which makes three texts.
        EXPECT_EQ(config->GetInfo().GetMin(), -1.0);
        EXPECT_EQ(config->GetInfo().GetMax(), count - 1.0);
        std::string texts;
        // The loop ends with the last alternative selected, so the value that the refused index
        // below must leave in place is count - 1.
        for (int value = -1; value < count; ++value) {
            config->SetValue(value);
            // The text comes as an array that the caller has to free.
            std::unique_ptr<char[]> text(config->GetValueAsText());
            texts += (value < 0 ? "" : ";") + std::string(text.get());
        }
        EXPECT_EQ(texts, c.texts);
        // An index the plug-in does not have is refused by the core and the value kept.
        config->SetValue(7);
        // After this turn both sides are compared: the plug-in's own parameter and the proxy in
        // the model must agree on the kept value, 1 when there are two alternatives.
        f->Turn();
        EXPECT_EQ(f->connections.GetTable().ioConfigurationParam->GetValue(), count - 1);
        EXPECT_EQ(config->GetValue(), count - 1.0);
    }
    // Without the selection there is no configuration object either.
    SExport fixed;
    fixed.Export();
    EXPECT_EQ(KindOf(fixed.model, "dsp.audio_io_configuration"), "absent");
}

TEST(ExportPluginObjects, EngineAndTransportOnlyWhenOffered) {
    // The three rounds are: 0 neither engine nor transport, 1 an engine without a transport, 2
    // both. The four sync and output switches belong to the engine, in spite of their
    // "dsp.transport" names, and so appear from round 1 on; the playing state, position and time
    // signature need round 2.
    for (int offered = 0; offered < 3; ++offered) {
        // The transport and the engine are declared before the export, so they are still there
        // when its destructor clears the model.
        Tovik::Testing::CTestTransport transport;
        Tovik::Testing::CTestEngine engine;
        SExport f;
        engine.transport = offered == 2 ? &transport : nullptr;
        f.connections.GetTable().processingStatus = offered > 0 ? &engine : nullptr;
        f.Export();
        for (const char* id :
             {"dsp.running", "dsp.transport.mtc_sync", "dsp.transport.midiclock_sync",
              "dsp.transport.mtc_output", "dsp.transport.midiclock_output"})
            EXPECT_EQ(KindOf(f.model, id) != "absent", offered > 0) << id << offered;
        for (const char* id :
             {"dsp.transport.playing", "dsp.transport.position", "dsp.transport.timesig.top"})
            EXPECT_EQ(KindOf(f.model, id) != "absent", offered == 2) << id << offered;
    }
}

// "dsp.controller" is asked for first, then each of its metadata objects; the last control
// change is published whatever the filter says, its period set through the dictionary's object.
TEST(ExportPluginObjects, ControllerMetadataAndTheLastMessage) {
    // The locked switch is exposed in both rounds, so its absence in the first one is due only to
    // "dsp.controller" being refused.
    for (bool controllerAccepted : {false, true}) {
        SExport f;
        AppEngine::CSkinModelExposure filter(false);
        filter.Expose("dsp.controller.meta.locked");
        if (controllerAccepted)
            filter.Expose("dsp.controller");
        f.Export(&filter);
        EXPECT_EQ(KindOf(f.model, "dsp.controller.meta.locked") != "absent", controllerAccepted);
        // Even when accepted, the identifier serves only as a gate for the metadata; no object is
        // registered under it.
        EXPECT_EQ(KindOf(f.model, "dsp.controller"), "absent");
        Runtime::IDynamicObject* last = f.model.GetObjects().GetObject("midi.last_message");
        ASSERT_NE(last, nullptr);
        auto* period = Runtime::QueryInterface<Core::IRefreshTime>(*last);
        ASSERT_NE(period, nullptr);
        period->SetRefreshTime(20);
        EXPECT_EQ(period->GetRefreshTime(), 20);
        // A period of 0 is not taken over: the 20 set before stays in force.
        period->SetRefreshTime(0);
        EXPECT_EQ(period->GetRefreshTime(), 20);
        // Only the message object itself gets past the filter. Its channel was not exposed and is
        // therefore absent.
        EXPECT_EQ(KindOf(f.model, "midi.last_message.channel"), "absent");
    }
}

// A MIDI assignment's change runs the editor's commands and its direction's MIDI command; the
// configuration's runs the editor's. The five fields of an assignment share its one change
// event, so each of their proxies reports it.
TEST(ExportPluginObjects, AssignmentAndConfigurationCommands) {
    SFullExport f;
    f.run->Export();
    // The two flags say which MIDI command must run along with the editor's commands. The
    // configuration has neither, so both MIDI counters must stay at 0 for it.
    struct Case {
        const char* id;
        double value;
        bool input, output;
    } cases[] = {
        {"midi.input1.cc", 20, true, false},
        {"midi.input1.enabled", 1, true, false},
        {"midi.output0.channel", 3, false, true},
        {"dsp.audio_io_configuration", 1, false, false},
    };
    for (const Case& c : cases) {
        f.run->ResetCounts();
        auto* object = FindInModel<DataModel::ICaptureParam>(f.run->model, c.id);
        ASSERT_NE(object, nullptr) << c.id;
        object->SetValue(c.value);
        f.run->Turn();
        // One write may be reported by several proxies, so the exact number is left open. The
        // other counters are compared with this one, which still shows that the commands run
        // equally often.
        const int changes = f.run->changes;
        EXPECT_GE(changes, 1) << c.id;
        EXPECT_EQ(f.run->valueChanges, changes) << c.id;
        EXPECT_EQ(f.run->midiInputs, c.input ? changes : 0) << c.id;
        EXPECT_EQ(f.run->midiOutputs, c.output ? changes : 0) << c.id;
    }
    EXPECT_EQ(f.run->strayRuns, 0);
}

// The channel and the controller number come from one message, the one the proxy took at its
// tick, while another thread keeps storing two different ones.
TEST(ExportPluginObjects, LastMessageChannelAndNumberFromOneMessage) {
    SExport f;
    f.Export();
    auto* channel =
        FindInModel<DataModel::IConstCaptureParam>(f.model, "midi.last_message.channel");
    auto* number = FindInModel<DataModel::IConstCaptureParam>(f.model, "midi.last_message.cc");
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(number, nullptr);
    std::atomic<bool> stop{false};
    // The message belongs to the host inside the export, so the writer has to be joined before the
    // export goes out of scope.
    auto& message = f.host.internals->GetMIDIController().GetLastMessage();
    // The pointers were asserted before the thread starts. A failed ASSERT while it runs would
    // leave the test with a joinable thread.
    std::thread writer([&] {
        // The two records differ in both channel and number, so any mixture of them can be
        // recognised: channel 1 with number 120, for example, can only come from two messages.
        const MIDICCRecord records[2] = {{1, 10, 0}, {16, 120, 127}};
        for (int i = 0; !stop.load(); ++i)
            message.Set(records[i % 2], true);
    });
    int mixed = 0;
    for (int turn = 0; turn < 200; ++turn) {
        f.Turn();
        const double c = channel->GetValue(), n = number->GetValue();
        // The pair 0 and 0 is accepted as well, for turns that pass before the writer has stored
        // its first record.
        if (!((c == 1 && n == 10) || (c == 16 && n == 120) || (c == 0 && n == 0)))
            ++mixed;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(mixed, 0);
}

} // namespace
