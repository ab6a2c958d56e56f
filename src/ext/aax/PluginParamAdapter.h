#pragma once

#include "core/CharString.h"
#include "core/Collection.h"
#include "core/EventProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"

#include <atomic>

namespace TovikExt::AAXPlugin {

class CAAXPluginParameter;

using ParamObject =
    Tovik::DataModel::TICaptureObject<double, Tovik::DataModel::Objects::IConstParamInfo>;

// The host's view of one framework parameter, as a capture object that the plug-in internals
// bind to the parameter in both directions. Values set here by the framework (and gestures begun
// and ended here) are sent to the host through the adapter's host parameter; values the host sets
// on that parameter arrive through OnHostValue and are announced by the value-changed event, on
// which the internals set the framework parameter.
//
// Holds its own copy of the parameter's description (the objects factory borrowed, not owned)
// and a plain double. Until a host parameter exists (CAAXPluginParameter registers itself), the
// framework's values change nothing. The adapter and its host parameter forget each other when
// either goes.
//
// Threads: the host's main thread (host values, framework values, gestures); listeners run on
// the calling thread. Not for the audio thread.
class CAAXPluginParamAdapter final : public ParamObject {
public:
    CAAXPluginParamAdapter();
    ~CAAXPluginParamAdapter() override;

    CAAXPluginParamAdapter(const CAAXPluginParamAdapter&) = delete;
    CAAXPluginParamAdapter& operator=(const CAAXPluginParamAdapter&) = delete;

    // Takes the parameter's description, starts at its default and is known to the host as
    // prefix followed by the parameter's name. Notifies nothing.
    void Init(const Tovik::DataModel::Objects::IConstParamInfo& parameter, const char* prefix);

    const char* GetIdentifier() const { return m_identifier; }
    void SetIdentifier(const char* identifier) { m_identifier = identifier; }
    CAAXPluginParameter* GetAAXParameter() const { return m_parameter; }

    // A value from the host, normalized: stored and announced when it means another value.
    // Values whose 32-bit images agree count as the same value.
    void OnHostValue(double normalized);
    // A value of an output parameter from the processing side: stored, shown to the host without
    // an automation request, and announced.
    void SetOutputValue(double value);

    // The 32-bit integer image of a normalized value, by which host values are told apart.
    static std::int64_t IntegerImage(double normalized);

    // The capture object.
    double GetValue() const override { return m_value.load(std::memory_order_relaxed); }
    // From the framework: stored, sent to the host and announced (a NaN is refused).
    void SetValue(double value) override;
    Tovik::Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    const Tovik::DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_info; }
    const Tovik::DataModel::Objects::IConstParamInfo& GetInfo() override { return m_info; }
    char* GetValueAsText() const override;
    void SetValueFromText(const char* text) override;
    Tovik::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCapture; }
    Tovik::Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCapture; }
    bool IsCapturing() const override {
        return (m_gesture.load(std::memory_order_acquire) & kCapturing) != 0;
    }
    // A gesture touches the host parameter once and releases it once.
    void BeginCapture() override;
    void EndCapture() override;

    // A value set inside a render call (a MIDI control change) reaches the host here, on the
    // host's main thread: the render never calls the host's automation, which may allocate and
    // lock, and never writes the host parameter the main thread reads.
    void PostPendingHostValue();

private:
    friend class CAAXPluginParameter;
    void AttachParameter(CAAXPluginParameter* parameter) { m_parameter = parameter; }

    // The gesture's state as one atomic word, so that a render call that ends a gesture and the
    // main thread that begins, ends or releases one each move it in a single step: kCapturing
    // while a gesture runs; kTouched while the host holds a touch of ours (gestures of a render
    // call never touch); kReleasePending when a render call ended a touched gesture and the
    // release waits for the main thread.
    enum : unsigned { kCapturing = 1, kTouched = 2, kReleasePending = 4 };
    // Moves the state by change (which answers false to leave it as it is); the state before.
    template <class Change>
    unsigned ChangeGesture(Change&& change);

    Tovik::DataModel::Objects::CParamInfo m_info;
    // Written on the host's thread, read by the audio thread when it collects the block's values.
    std::atomic<double> m_value{0.0};
    std::atomic<unsigned> m_gesture{0};
    std::atomic<bool> m_hostPending{false};
    Tovik::Core::CCharString m_identifier;
    CAAXPluginParameter* m_parameter = nullptr;
    mutable Tovik::Core::CEventProvider m_valueChanged;
    mutable Tovik::Core::CEventProvider m_beginCapture;
    mutable Tovik::Core::CEventProvider m_endCapture;
};

// Adapters of a plug-in's parameters, one per parameter in the internals' order, seen as the
// vector of capture objects (I) the internals bind to. Elements are stored by value; Fill sizes
// the collection once (resizing again replaces every adapter). Main thread.
template <class I, class V>
class TAAXPluginParamsAdapter final
    : public Tovik::CoreUtilities::TDynamicCollection<
          CAAXPluginParamAdapter, I, V,
          Tovik::Core::TNCDynamicVector<CAAXPluginParamAdapter, Tovik::Core::CStepGrowthStrategy>> {
public:
    // One adapter per description, each under prefix + name.
    void Fill(const Tovik::Containers::IConstVector<Tovik::DataModel::Objects::IConstParamInfo>&
                  parameters,
              const char* prefix) {
        const int count = parameters.GetCount();
        this->SetSize(count, false);
        for (int i = 0; i < count; ++i)
            GetAt(i).Init(*parameters.GetItem(i), prefix);
    }
    CAAXPluginParamAdapter& GetAt(int index) { return (*this)[index]; }
};

// The input parameters' adapters (empty prefix), as writable capture objects.
using CAAXPluginParamsAdapter =
    TAAXPluginParamsAdapter<ParamObject, Tovik::Containers::IVector<ParamObject>>;
// The output parameters' adapters (prefix "OUT:"). The plug-in internals take them, as they take
// the inputs, as a vector of capture objects (the editor's table holds both so); only the
// processing side sets their values, through SetOutputValue.
using CAAXPluginConstParamsAdapter =
    TAAXPluginParamsAdapter<ParamObject, Tovik::Containers::IVector<ParamObject>>;

} // namespace TovikExt::AAXPlugin
