#include "audio/plugingui/export/ExportPluginObjects.h"

#include "appengine/skin/model/SkinModel.h"
#include "audio/plugin/PluginTestHost.h"
#include "core/Collection.h"
#include "core/Dirty.h"
#include "core/runtime/DynamicObject.h"
#include "core/text/ConstValueIterator.h"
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

template <class I>
I* Find(AppEngine::CSkinModel& model, const std::string& id) {
    Runtime::IDynamicObject* object = model.GetObjects().GetObject(id.c_str());
    return object ? Runtime::QueryInterface<I>(*object) : nullptr;
}

// What the model holds under an identifier: its kind, "w " before a writable one.
std::string KindOf(AppEngine::CSkinModel& model, const std::string& id) {
    using namespace DataModel;
    if (!model.GetObjects().GetObject(id.c_str()))
        return "absent";
    if (Find<ICaptureParam>(model, id))
        return "w param";
    if (Find<IConstCaptureParam>(model, id))
        return "param";
    if (Find<ICaptureCurve>(model, id))
        return "w curve";
    if (Find<IConstCaptureCurve>(model, id))
        return "curve";
    if (Find<ICaptureString>(model, id))
        return "w string";
    if (Find<IConstCaptureString>(model, id))
        return "string";
    if (Find<ICaptureSurface>(model, id))
        return "w surface";
    if (Find<IConstCaptureSurface>(model, id))
        return "surface";
    if (Find<ICaptureCustomProperty>(model, id))
        return "w property";
    if (Find<IConstCaptureCustomProperty>(model, id))
        return "property";
    return "other";
}

std::string IndexedName(const char* prefix, int index) {
    return prefix + std::to_string(index);
}

const char* InfoNameOf(AppEngine::CSkinModel& model, const std::string& id) {
    auto* param = Find<DataModel::IConstCaptureParam>(model, id);
    return param ? param->GetInfo().GetName() : nullptr;
}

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
        CMTSharedMetadata readOnly;
        readOnly.AddConstParam("read_only", CParamInfo(0, 0, 1, 1, "read_only"));
        InputPropertiesInfo()[0].SetObjectsFactory(&readOnly);
        InputPropertiesInfo()[1].SetObjectsFactory(&unsaved);
        OutputPropertiesInfo().SetSize(1, false);
        m_status.SetValue(0, "idle");
        m_response.SetPointer(0, &m_curve);
        m_field.SetPointer(0, &m_surface);
        m_level.SetPointer(0, &m_property);
    }
    IFilter* Clone() const override { return new CExportFilter(); }

    const Containers::IConstValueVector<const char*>& GetOutputStringsValues() const override {
        return m_status;
    }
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
    CManualTimers timers;
    CQueueInvoker invoker;
    Tovik::Testing::CPluginTestHost host{{}, new CExportFilter()};
    Tovik::Testing::CHostParams outputs{host.internals->GetOutputParamsInfo()};
    AppEngine::CSkinModel model{&timers, &invoker, nullptr, nullptr};
    CGUIConnections connections;
    std::thread::id modelThread = std::this_thread::get_id();
    std::atomic<int> changes{0}, valueChanges{0}, strayRuns{0};
    CFunctionCommand change{[this] {
        Count(changes);
    }};
    CFunctionCommand valueChange{[this] {
        Count(valueChanges);
    }};

    SExport() {
        host.Init();
        connections = host.internals->GetGUIConnections(host.params.get(), &outputs);
        model.SetEnabled(true);
    }
    ~SExport() { model.Clear(); }

    void Export(AppEngine::ISkinModelExposure* filter = nullptr, bool polling = false) {
        ExportPluginObjects(connections, model, filter, &change, &valueChange, nullptr, nullptr,
                            polling);
    }
    // A tick of the model's timers, then what they and other threads posted to its thread.
    void Turn() {
        timers.Tick();
        invoker.RunQueue();
    }
    void Count(std::atomic<int>& counter) {
        ++counter;
        if (std::this_thread::get_id() != modelThread)
            ++strayRuns;
    }
    void ResetCounts() { changes = valueChanges = 0; }
};

TEST(ExportPluginObjects, FilterObjectsUnderTheirIdentifiersEachWithItsCompanion) {
    SExport f;
    f.Export();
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
    AppEngine::CSkinModelExposure filter(false);
    filter.Expose("dsp.input0");
    f.Export(&filter);
    EXPECT_EQ(KindOf(f.model, "dsp.input0"), "w param");
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        f.model.GetObjects().CreateNamesIterator());
    int count = 0;
    for (names->First(); !names->IsEnd(); names->Next())
        ++count;
    EXPECT_EQ(count, 1);
}

TEST(ExportPluginObjects, CompanionPausesItsProxy) {
    SExport f;
    f.Export();
    auto* pause = Find<DataModel::ICaptureParam>(f.model, "dsp.input1.paused");
    auto* gain = Find<DataModel::IConstCaptureParam>(f.model, "dsp.input1");
    ASSERT_NE(pause, nullptr);
    ASSERT_NE(gain, nullptr);
    pause->SetValue(1);
    EXPECT_EQ(pause->GetValue(), 1.0);
    (*f.host.params)[1].SetValue(7.0);
    f.Turn();
    EXPECT_NE(gain->GetValue(), 7.0);
    pause->SetValue(0);
    f.Turn();
    EXPECT_EQ(gain->GetValue(), 7.0);

    // A read-only property's companion pauses the writable proxy under ".rw".
    using CWritable = DataModel::CCaptureCustomPropertyTimerProxy;
    using CReadOnly = DataModel::CConstCaptureCustomPropertyTimerProxy;
    auto* writable = dynamic_cast<CWritable*>(
        Find<DataModel::IConstCaptureCustomProperty>(f.model, "dsp.input_property0.rw"));
    auto* readOnly = dynamic_cast<CReadOnly*>(
        Find<DataModel::IConstCaptureCustomProperty>(f.model, "dsp.input_property0"));
    ASSERT_NE(writable, nullptr);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_NE(static_cast<CReadOnly*>(writable), readOnly);
    Find<DataModel::ICaptureParam>(f.model, "dsp.input_property0.paused")->SetValue(1);
    EXPECT_TRUE(writable->IsPaused());
    EXPECT_FALSE(readOnly->IsPaused());
}

// Which inputs run the editor's commands, all on the model's thread: a change made on another
// thread reaches them at the next tick (values) or the next turn of the model's queue (metadata).
TEST(ExportPluginObjects, ChangeCommandsFollowWhatTheStateSaves) {
    SExport f;
    f.Export();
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
        std::thread([&] { (*f.host.params)[c.param].SetValue(c.value); }).join();
        EXPECT_EQ(f.changes, 0) << c.param;
        f.Turn();
        EXPECT_EQ(f.changes, c.changes) << c.param;
        EXPECT_EQ(f.valueChanges, c.valueChanges) << c.param;
    }
    // The unsaved parameter's description carries a "locked" switch: its change runs both, once.
    f.ResetCounts();
    auto* unsaved = Find<DataModel::IConstCaptureParam>(f.model, "dsp.input5");
    ASSERT_NE(unsaved, nullptr);
    auto* metadata =
        const_cast<Runtime::IClonableNamedObjectsFactory*>(unsaved->GetInfo().GetObjectsFactory());
    ASSERT_NE(metadata, nullptr);
    const char* guid = Runtime::TTypeInfoTraits<DataModel::ICaptureParam>::GUID;
    auto* locked = static_cast<DataModel::ICaptureParam*>(metadata->CreateObject("locked", guid));
    ASSERT_NE(locked, nullptr);
    std::thread([&] { locked->SetValue(1); }).join();
    EXPECT_EQ(f.changes, 0);
    f.Turn();
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.valueChanges, 1);
    metadata->DestroyObject(locked, guid);
    EXPECT_EQ(f.strayRuns, 0);
}

// A source that never notifies is followed at each tick only when the caller asks for polling.
TEST(ExportPluginObjects, PollingReachesTheInputParameters) {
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
        SExport f;
        CParams params;
        f.connections.GetTable().inputParams = &params;
        f.Export(nullptr, polling);
        params.param.silent = 3.0;
        f.Turn();
        EXPECT_EQ(Find<DataModel::IConstCaptureParam>(f.model, "dsp.input0")->GetValue(),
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
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            (*f.host.params)[1].SetValue(i % 10);
            (*f.host.params)[5].SetValue(i % 10);
        }
    });
    for (int turn = 0; turn < 20; ++turn)
        f.Turn();
    f.model.Clear();
    EXPECT_EQ(f.timers.GetCount(), 0);
    // Changes after the clear reach no listener of the export (AddressSanitizer would see it).
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    writer.join();
    f.invoker.RunQueue();
}

// A second export into the same model: its objects are refused, handed over anyway and
// destroyed once with the model, and none of them runs a command.
TEST(ExportPluginObjects, SecondExportIsRefusedButOwned) {
    SExport f;
    f.Export();
    const int timers = f.timers.GetCount();
    f.Export();
    EXPECT_EQ(f.timers.GetCount(), 2 * timers);
    (*f.host.params)[1].SetValue(2.0);
    f.Turn();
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
    Tovik::Testing::CPluginTestHost host({}, Products::Wah::CreateFilter());
    host.Init();
    CGUIConnections connections = host.internals->GetGUIConnections(host.params.get(), nullptr);
    AppEngine::CSkinModel model{&timers, &invoker, nullptr, nullptr};
    model.SetEnabled(true);
    ExportPluginObjects(connections, model, nullptr, nullptr, nullptr, nullptr, nullptr, false);

    auto* pedal = Find<DataModel::IConstCaptureParam>(model, "dsp.private_output0");
    ASSERT_NE(pedal, nullptr);
    EXPECT_STREQ(pedal->GetInfo().GetName(), "Pedal Position");
    EXPECT_EQ(KindOf(model, "dsp.private_output0.paused"), "w param");
    DataModel::IConstCaptureCurve* curves[3] = {};
    for (int k = 0; k < 3; ++k) {
        curves[k] = Find<DataModel::IConstCaptureCurve>(model, IndexedName("dsp.output_curve", k));
        ASSERT_NE(curves[k], nullptr) << k;
    }
    EXPECT_EQ(KindOf(model, "dsp.output_curve3"), "absent");

    const int position = 1 + Audio::DSP::Filters::kWahPosition;
    (*host.params)[position].SetValue(80.0);
    for (int block = 0; block < 40; ++block)
        host.RunBlock(Tovik::Testing::CPluginTestHost::kMaxBlock);
    timers.Tick();
    const double expected = connections.GetTable().privateOutputParams->GetItem(0)->GetValue();
    EXPECT_GT(expected, 0.0);
    EXPECT_EQ(pedal->GetValue(), expected);
    // Each curve shows the filter's response as it is now.
    auto* sources = connections.GetTable().outputCurves;
    for (int k = 0; k < 3; ++k) {
        std::unique_ptr<Math::IFunction> now(sources->GetItem(k)->GetValue());
        EXPECT_EQ(curves[k]->GetValue().Evaluate(1000.0), now->Evaluate(1000.0)) << k;
    }
    model.Clear();
}

} // namespace
