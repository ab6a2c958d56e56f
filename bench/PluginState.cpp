// Saving and restoring a plug-in state the size of the wah's (the master bypass and 22
// parameters, the current preset path) as the host does with its state chunk: write the "Preset"
// document, print it, parse it back and read it. The reference, in the same run, is the same
// number of doubles written and read through a bare XML data object: the ratio is the cost of the
// state layer (persistency policy, range checks, preset path resolution). Goal: well under 1 ms.
// BM_InstanceStateSaveAndRestore does the same with a whole plug-in instance over the wah filter
// (every entry of the document: parameters with their metadata, response curves, the model).
// BM_InstanceStateSaveAndRestoreEditor: the wah's state chunk saved and restored by the recording
// host through an instance whose editor is open (the "GUI" object with the skin's state in the
// chunk, the restore applied on the editor's thread), against the same through an instance of the
// same run without an editor (the plug-in core's editor maker removed), in turn within each
// iteration ("ratio"). Goal: under 1 ms.

#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/PluginEditorMaker.h"
#include "audio/plugin/PluginStateDocument.h"
#include "audio/plugin/PresetLists.h"
#include "audio/plugingui/editor/PluginGUIFactory.h"
#include "core/CriticalSection.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "products/wah/FennoWah.h"

#include "WahEditorRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;

namespace {

constexpr int kParams = 23;

class CParams : public virtual IAudioPluginParams {
public:
    CParams() {
        for (int i = 0; i < kParams; ++i) {
            auto& param =
                m_params.emplace_back(std::make_unique<DataModel::Objects::CMTCaptureParam>());
            param->m_info = DataModel::Objects::CParamInfo(2, 0, 1000, 0.5, "P");
            param->SetValue(1000.0 / (i + 3));
        }
    }
    int GetCount() const override { return kParams; }
    const DataModel::ICaptureParam* GetItem(int index) const override {
        return m_params[index].get();
    }
    DataModel::ICaptureParam* GetItem(int index) override { return m_params[index].get(); }

private:
    std::vector<std::unique_ptr<DataModel::Objects::CMTCaptureParam>> m_params;
};

// The host's parameters over the instance's list, one live parameter per description.
using CHostParams = CAudioPluginInternalsBase::PrivateOutputParams;

class CNoLoader : public IPresetFileLoader {
public:
    bool LoadPresetFile(const char*, const char*, int) override { return false; }
};

void PrintAndParse(const Serialization::CXmlDataObject& source,
                   Serialization::CXmlDataObject& target) {
    char* text = nullptr;
    source.ToString(text);
    target.Parse(text);
    delete[] text;
}

void BM_StateSaveAndRestore(benchmark::State& run) {
    CParams params;
    System::CCriticalSection lock;
    CNoLoader loader;
    CPresetLists presets(loader, lock);
    presets.SetCurrentPresetFilePath("/home/u/Presets/Bank/Lead.preset");
    const char* factory = "/opt/plugin data/Presets/";
    const char* user = "/home/u/Presets/";
    for (auto _ : run) {
        CPluginStateDocument chunk;
        chunk.WriteInt("version", StateDocument::kVersion);
        StateDocument::WritePresetPath(chunk, presets, factory, user);
        chunk.WriteObject("inputParams", CInputParamsSerializer(&params));
        CPluginStateDocument restored;
        PrintAndParse(chunk, restored);
        int version = 0;
        restored.ReadInt("version", version);
        StateDocument::ReadPresetPath(restored, presets, factory, user, 0);
        CInputParamsSerializer reader(&params);
        restored.ReadObject("inputParams", reader);
        benchmark::DoNotOptimize(version);
    }
}

void BM_ReferenceBareDocument(benchmark::State& run) {
    std::vector<std::string> names;
    for (int i = 0; i < kParams; ++i)
        names.push_back("p" + std::to_string(i));
    for (auto _ : run) {
        Serialization::CXmlDataObject chunk("Preset",
                                            Serialization::CXmlDataObject::kAttributeMode);
        for (int i = 0; i < kParams; ++i)
            chunk.WriteDouble(names[i].c_str(), 1000.0 / (i + 3));
        Serialization::CXmlDataObject restored("Preset",
                                               Serialization::CXmlDataObject::kAttributeMode);
        PrintAndParse(chunk, restored);
        double sum = 0;
        for (int i = 0; i < kParams; ++i) {
            double value = 0;
            restored.ReadDouble(names[i].c_str(), value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_ReferenceBareDocument);
BENCHMARK(BM_StateSaveAndRestore);

namespace {

void BM_InstanceStateSaveAndRestore(benchmark::State& run) {
    AudioPluginDescription description;
    description.filter = new Audio::DSP::Filters::CFennoWah(2);
    CAudioPluginInternalsBase internals(description, "AAX", nullptr);
    CHostParams params(internals.GetParamsInfo());
    internals.Connect(&params, nullptr, nullptr, nullptr);
    for (int i = 1; i < params.GetCount(); ++i) {
        const auto& info = params.GetItem(i)->GetInfo();
        params.GetItem(i)->SetValue(info.GetMin() + (info.GetMax() - info.GetMin()) / (i + 2));
    }
    for (auto _ : run) {
        CPluginStateDocument chunk;
        internals.Serialize(chunk);
        CPluginStateDocument restored;
        PrintAndParse(chunk, restored);
        benchmark::DoNotOptimize(internals.DeSerialize(restored));
    }
    internals.Shutdown();
}

} // namespace

BENCHMARK(BM_InstanceStateSaveAndRestore);

namespace {

// The host's save then restore of an instance's last chunk (the plug-in's state); false when a
// call fails. The chunk's bytes are kept for the check.
bool SaveAndRestoreWahChunk(WahHost::CWahInstance& wah, std::vector<char>* bytes) {
    AAX_IEffectParameters& parameters = wah.Parameters();
    std::int32_t count = 0;
    AAX_CTypeID id = 0;
    std::uint32_t size = 0;
    if (parameters.GetNumberOfChunks(&count) != AAX_SUCCESS || count < 1 ||
        parameters.GetChunkIDFromIndex(count - 1, &id) != AAX_SUCCESS ||
        parameters.GetChunkSize(id, &size) != AAX_SUCCESS)
        return false;
    AAX_CChunkBuffer chunk(size);
    chunk.Record()->id = id;
    if (parameters.GetChunk(id, chunk.Record()) != AAX_SUCCESS)
        return false;
    if (bytes) {
        const char* data = AAX_ChunkData(chunk.Record());
        bytes->assign(data, data + std::min<std::uint32_t>(size, chunk.Record()->size));
    }
    return parameters.SetChunk(id, chunk.Record(), chunk.DataCapacity()) == AAX_SUCCESS;
}

void BM_InstanceStateSaveAndRestoreEditor(benchmark::State& run) {
    WahEditorBench::SWahEditorRun editorRun;
    const auto fail = [&editorRun](const std::string& failure) {
        editorRun.Fail(failure);
    };
    {
        WahHost::CWahInstance withEditor;
        SetPluginEditorMaker(nullptr);
        WahHost::CWahInstance without;
        SetPluginEditorMaker(&CreatePluginGUI);
        if (editorRun.OpenChecked(withEditor) && without.Editor() != nullptr)
            fail("an editor was made without the maker");
        std::vector<char> bytes;
        if (editorRun.error.empty() && !SaveAndRestoreWahChunk(withEditor, &bytes))
            fail("the state does not save and restore with the editor");
        static constexpr char kGUIObject[] = "GUI";
        if (editorRun.error.empty() &&
            std::search(bytes.begin(), bytes.end(), kGUIObject, kGUIObject + 3) == bytes.end())
            fail("the state holds no editor settings");
        editorRun.driver.Pump();
        editorRun.CheckMessages();
        double editorUs = 0.0;
        double bareUs = 0.0;
        for (auto _ : run) {
            if (!editorRun.error.empty())
                break;
            const auto t0 = std::chrono::steady_clock::now();
            bool ok = SaveAndRestoreWahChunk(withEditor, nullptr);
            // The editor's part of the restore runs on its thread.
            editorRun.driver.Pump();
            const auto t1 = std::chrono::steady_clock::now();
            ok = SaveAndRestoreWahChunk(without, nullptr) && ok;
            editorRun.driver.Pump();
            const auto t2 = std::chrono::steady_clock::now();
            editorUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
            bareUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
            if (!ok)
                fail("a save or restore failed");
        }
        const double n = static_cast<double>(run.iterations());
        run.counters["editor_us"] = editorUs / n;
        run.counters["without_us"] = bareUs / n;
        run.counters["ratio"] = bareUs > 0.0 ? editorUs / bareUs : 0.0;
    }
    if (!editorRun.error.empty())
        run.SkipWithError(editorRun.error.c_str());
}

} // namespace

BENCHMARK(BM_InstanceStateSaveAndRestoreEditor)->Unit(benchmark::kMicrosecond);
