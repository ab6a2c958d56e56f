#pragma once

#include "core/Command.h"
#include "ext/aax/PluginAlgo.h"
#include "ext/aax/PluginBlockProcessor.h"
#include "ext/aax/PluginParamAdapter.h"
#include "ext/aax/PluginParametersBase.h"

#include <memory>

namespace Tovik::Audio::Plugin {
class CAudioPluginInternals;
class IPluginGUI;
} // namespace Tovik::Audio::Plugin

namespace TovikExt::AAXPlugin {

struct SAAXPluginDefinition;

// The parts of one effect instance that the effect-parameters base reaches (state, algorithm,
// editor): built before it, so that it can borrow them, and destroyed after it. Declaration
// order is destruction order reversed: the internals go before the adapters they are bound to.
class CAAXPluginInstance {
protected:
    explicit CAAXPluginInstance(const SAAXPluginDefinition& definition);
    ~CAAXPluginInstance();

    CAAXPluginInstance(const CAAXPluginInstance&) = delete;
    CAAXPluginInstance& operator=(const CAAXPluginInstance&) = delete;

    CAAXPluginParamsAdapter m_inputAdapters;
    CAAXPluginConstParamsAdapter m_outputAdapters;
    // Owned by the internals.
    Tovik::Audio::Plugin::IPluginGUI* m_pluginEditor = nullptr;
    bool m_stateEnabled = true;
    bool m_outputUpdate = false;
    // The host runs the plug-in's main-thread work on its own main thread.
    bool m_hostThread = false;
    std::unique_ptr<Tovik::Audio::Plugin::CAudioPluginInternals> m_internals;
    CAAXPluginBlockProcessor m_processor;
    CAAXPluginAlgo m_algorithm;
};

// The effect-parameters object of one instance of the product that registered its definition
// (SetPluginDefinition): the plug-in internals (host name "AAX"), one host parameter per plug-in
// parameter ("MasterBypassID" first, then the filter's parameters, then its outputs under
// "OUT:", which the base's parameter chunk leaves out), the algorithm whose address goes to the
// components' context field 1, the private state chunk, and a 100 ms timer that renames host
// parameters when the plug-in's display names change ('AXpm' then tells the host).
//
// The host creates it through Create (registered with the description when the library loads),
// initialises it, uninitialises it and deletes it. With the host-thread option, the host's first
// restore of the private chunk moves the internals' main-thread work to the calling thread, whose
// window messages must then be retrieved for that work to run.
//
// Threads: the host's main thread; PushParameterNames also runs on the internals' timer thread.
// The algorithm's Render runs on the audio thread.
class CAAXPluginParameters final : private CAAXPluginInstance, public CAAXPluginParametersBase {
public:
    static constexpr const char* kMasterBypassID = "MasterBypassID";
    static constexpr const char* kOutputPrefix = "OUT:";
    static constexpr AAX_CTypeID kParameterNamesNotification = AAX_FourCC("AXpm");
    static constexpr AAX_CTypeID kDynamicsCurve = AAX_FourCC("AXdy");
    static constexpr AAX_CTypeID kEQCurve = AAX_FourCC("AXeq");
    static constexpr int kNamesPushPeriodMs = 100;

    // Throws what building the plug-in instance throws.
    explicit CAAXPluginParameters(const SAAXPluginDefinition& definition);
    ~CAAXPluginParameters() override;

    // The creation procedure: an instance of the registered definition; null without one or
    // when building it fails.
    static AAX_IEffectParameters* Create();

    AAX_Result Uninitialize() override;
    // The host's main-thread turn: values that control changes set during render calls are
    // posted to the host.
    AAX_Result TimerWakeup() override;
    // Besides the base's: loads or saves a preset file as the plug-in's preset menu does
    // (kLoadPresetFileNotification, kSavePresetFileNotification).
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data,
                                    std::uint32_t size) override;
    AAX_Result GetCurveData(AAX_CTypeID curveType, const float* values, std::uint32_t count,
                            float* outValues) const override;

    // Renames the host parameters whose display names changed since the last push and tells the
    // host; false when nothing changed or the host refused the notification.
    bool PushParameterNames();

    const CAAXPluginAlgo& GetAlgo() const { return m_algorithm; }
    Tovik::Audio::Plugin::CAudioPluginInternals& GetInternals() { return *m_internals; }

protected:
    AAX_Result EffectInit() override;
    void OnStateRestored() override;
    // With the host-thread option, moves the internals' main-thread invoker to the host's thread.
    void OnFirstStateChunk() override;

private:
    void AddHostParameters();
    // Every host parameter takes its adapter's value, without a message to the host.
    void PushValues();
    void PushNamesTick() { PushParameterNames(); }
    // Removes the names timer, waiting for a push in progress; nothing when it does not run.
    void StopNamesPush();
    void CountChange() { ChangeCounter().Increment(); }

    std::unique_ptr<Tovik::Core::TCommand<CAAXPluginBlockProcessor>> m_outputUpdateCommand;
    Tovik::Core::TCommand<CAAXPluginParameters> m_changeCountCommand{
        this, &CAAXPluginParameters::CountChange};
    Tovik::Core::TCommand<CAAXPluginParameters> m_pushCommand{this,
                                                              &CAAXPluginParameters::PushNamesTick};
    bool m_initialized = false;
    bool m_namesPushRunning = false;
};

} // namespace TovikExt::AAXPlugin
