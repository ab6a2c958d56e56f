#pragma once

// Stand-ins for the objects that the export of the wah plug-in's state puts into an editor
// skin's model: "dsp.input0" the master "Bypass", "dsp.input1" to "dsp.input22" the wah's
// parameters in their order, "dsp.private_output0" the "Pedal Position" and "dsp.output_curve0"
// to "dsp.output_curve2" the three response curves, each with the wah's own description; and
// stand-ins of what the plug-in editor publishes beside them: the current preset's
// "current_preset.name" and "current_preset.modified", the editor's actions with the enabled
// states a skin may show ("SaveCurrentPreset.enabled", ...), and the MIDI learn menu of each
// parameter ("Show_dsp.input<i>_ControlSetup"), each action counting its runs. Put them into a
// skin widget's model before its skin loads, so that the skin's links find them.
//
// Header only: the tests and the benchmarks include it without linking anything more than the
// library. The model owns what it is given; the returned pointers stay valid until the model
// is cleared (a skin widget clears it when its skin unloads or fails to load). GUI thread.

#include "appengine/skin/loader/CustomActionFactories.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "audio/dsp/FilterProductInfo.h"
#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/EnumToText.h"
#include "math/formula/FormulaBuilder.h"
#include "math/functions/Function.h"
#include "products/wah/WahInfos.h"
#include "products/wah/WahParams.h"
#include "products/wah/WahProduct.h"

#include <map>
#include <memory>
#include <string>

namespace WahSkinTest {

constexpr int kWahInputCount = Tovik::Audio::DSP::Filters::kWahParamCount + 1;
constexpr int kWahCurveCount = 3;
constexpr const char* kPedalPositionId = "dsp.private_output0";

// The id of plug-in parameter i: 0 the master bypass, i + 1 the wah's parameter i.
inline std::string InputId(int index) {
    return "dsp.input" + std::to_string(index);
}
inline std::string CurveId(int index) {
    return "dsp.output_curve" + std::to_string(index);
}
// The editor's MIDI learn menu of plug-in parameter i.
inline std::string SetupActionId(int index) {
    return "Show_" + InputId(index) + "_ControlSetup";
}

// The editor's actions that the preset bar runs; the first three have an enabled state.
constexpr const char* kEditorActionIds[] = {"SaveCurrentPreset", "Undo",       "Redo",
                                            "PreviousPreset",    "NextPreset", "OpenPresetsMenu",
                                            "OpenMenu"};
constexpr int kEditorActionsWithEnabledState = 3;

// The command of a stand-in action: counts its runs.
class CStandInActionRuns : public Tovik::Core::ICommand {
public:
    void Execute() override { ++runs; }
    int runs = 0;
};

// The objects added, borrowed from the model that owns them.
struct SWahStandIns {
    Tovik::DataModel::Objects::CCaptureParam* inputs[kWahInputCount] = {};
    Tovik::DataModel::Objects::CCaptureParam* pedalPosition = nullptr;
    Tovik::DataModel::Objects::CCaptureCurve* curves[kWahCurveCount] = {};
    Tovik::DataModel::Objects::CCaptureString* presetName = nullptr;
    Tovik::DataModel::Objects::CCaptureParam* presetModified = nullptr;
    // By action name: the runs of every action, the enabled states of those that have one.
    std::map<std::string, CStandInActionRuns*> actions;
    std::map<std::string, Tovik::DataModel::Objects::CCaptureParam*> enabled;
};

// A curve of the frequency x built from a formula; null when the text does not build.
inline std::unique_ptr<Tovik::Math::IFunction> BuildResponse(const char* formula) {
    Tovik::Math::CFunctionFormulaBuilder builder;
    return builder.Build(formula);
}

// Peaks of a wah at its lowest, middle and highest pedal position, in dB over Hz: what the
// stand-in curves show until a test sets others.
inline const char* DefaultResponseFormula(int curve) {
    static const char* const formulas[kWahCurveCount] = {
        "14*exp(0-(log(x/450)/0.45)^2)-3",
        "16*exp(0-(log(x/1100)/0.4)^2)-3",
        "18*exp(0-(log(x/2600)/0.35)^2)-3",
    };
    return formulas[curve];
}

inline SWahStandIns AddWahStandInObjects(Tovik::AppEngine::ISkinModel& model) {
    using Tovik::DataModel::Objects::CCaptureCurve;
    using Tovik::DataModel::Objects::CCaptureParam;
    using Tovik::DataModel::Objects::CParamInfo;
    const Tovik::Audio::DSP::Filters::SWahInfos& infos = Tovik::Audio::DSP::Filters::GetWahInfos();
    SWahStandIns added;
    auto addParam = [&model](const std::string& id, const CParamInfo& info, bool readOnly) {
        auto* param = new CCaptureParam();
        param->m_info = info;
        param->SetValue(info.GetDefault());
        if (readOnly)
            model.AddConstParam(id.c_str(), param, nullptr, true);
        else
            model.AddParam(id.c_str(), param, nullptr, true);
        return param;
    };
    const CParamInfo bypass(0, 0.0, 1.0, 0.0, "Bypass", "", "",
                            new Tovik::DataModel::Objects::CEnumToText("Off;On"));
    added.inputs[0] = addParam(InputId(0), bypass, false);
    for (int i = 1; i < kWahInputCount; ++i)
        added.inputs[i] = addParam(InputId(i), infos.inputs[i - 1], false);
    added.pedalPosition = addParam(kPedalPositionId, infos.pedalPosition, true);
    for (int k = 0; k < kWahCurveCount; ++k) {
        auto* curve = new CCaptureCurve(BuildResponse(DefaultResponseFormula(k)).release(), true);
        curve->m_info = infos.curves[k];
        model.AddConstCurve(CurveId(k).c_str(), curve, nullptr, true);
        added.curves[k] = curve;
    }

    added.presetName = new Tovik::DataModel::Objects::CCaptureString("Manual Wah");
    model.AddConstString("current_preset.name", added.presetName, nullptr, true);
    added.presetModified =
        addParam("current_preset.modified", CParamInfo(0, 0, 1, 0, "Preset Modified"), true);
    auto addAction = [&model, &added](const std::string& id) {
        auto* runs = new CStandInActionRuns();
        auto* action = new Tovik::DataModel::Objects::CAction(runs, true);
        action->GetActionInfo().SetName(id.c_str());
        model.AddAction(id.c_str(), action, nullptr, true);
        added.actions[id] = runs;
    };
    for (int i = 0; i < static_cast<int>(std::size(kEditorActionIds)); ++i) {
        const std::string id = kEditorActionIds[i];
        addAction(id);
        if (i < kEditorActionsWithEnabledState) {
            const std::string name = id + ".enabled";
            added.enabled[id] = addParam(name, CParamInfo(0, 0, 1, 1, name.c_str()), true);
        }
    }
    for (int i = 0; i < kWahInputCount; ++i)
        addAction(SetupActionId(i));
    return added;
}

// The skin variables that the plug-in editor defines from the product before it reads its skin:
// the product's name and its maker, as "PLUGIN_NAME" and "PLUGIN_MANUFACTURER".
inline void DefineWahStandInVariables(Tovik::AppEngine::ICustomAppModel& variables) {
    const auto& product = Tovik::Products::Wah::GetPluginProductInfo();
    variables.SetVariable("PLUGIN_NAME", product.GetName());
    variables.SetVariable("PLUGIN_MANUFACTURER", product.GetVendor());
}

} // namespace WahSkinTest
