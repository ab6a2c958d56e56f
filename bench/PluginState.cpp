// Saving and restoring a plug-in state the size of the wah's (the master bypass and 22
// parameters, the current preset path) as the host does with its state chunk: write the "Preset"
// document, print it, parse it back and read it. The reference, in the same run, is the same
// number of doubles written and read through a bare XML data object: the ratio is the cost of the
// state layer (persistency policy, range checks, preset path resolution). Goal: well under 1 ms.
// BM_InstanceStateSaveAndRestore does the same with a whole plug-in instance over the wah filter
// (every entry of the document: parameters with their metadata, response curves, the model).

#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/PluginStateDocument.h"
#include "audio/plugin/PresetLists.h"
#include "core/CriticalSection.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "products/wah/FennoWah.h"

#include <benchmark/benchmark.h>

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
