#pragma once

#include "core/Ownership.h"
#include "core/runtime/Iterator.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/capture/links/CaptureParamLink.h"
#include "datamodel/capture/links/MultipleCaptureObjectLink.h"
#include "datamodel/info/ParamValueCurves.h"

namespace Tovik::DataModel::Objects {

// A function that combines the values of the sources (in source order) into one; called with
// at least one value.
using ParamMuxFunction = double (*)(Containers::IConstIterator<Core::TIConstValue<double>>& values);

// The mux functions by the text of the skin attribute "mux_function": "mean", "max", "min" (0
// without values), "-mean", "-max", "-min" (the same negated), and the order tests "<", "<=",
// ">", ">=" and "=" (1 when every value compares so with the next, else 0; unordered values count
// as equal). A null or unknown text gives "mean".
ParamMuxFunction GetParamMuxFunction(const char* text);

// The many-to-many parameter link ("PARAM_MULTI_LINK"): the sources' values (or, normalised,
// their positions) are combined by the mux function, pass through the mapping (a response curve
// or a formula), are limited to 0..1 in normalised mode and reversed (1 - m) when asked; every
// target takes the result as a value or as a position of its own range. The changed source is
// never written back. A trigger range restricts the link to source values within it: a change
// outside it writes nothing, and a full update leaves alone the targets that are sources within
// it (how groups of exclusive switches keep the one that is on).
//
// Settings re-synchronise the targets at once when the link is enabled and the trigger is always.
// Ownership: the mapping function as in CCaptureParamLink; sources and targets as
// TMultipleCaptureObjectLink. Threads: one thread, no lock. Not for the audio thread.
class CMultipleCaptureParamLink
    : public TMultipleCaptureObjectLink<IConstCaptureParam, ICaptureParam>,
      public CParamLinkSettings {
public:
    // Maximum as mux function, identity mapping.
    CMultipleCaptureParamLink();
    ~CMultipleCaptureParamLink() override;

    // Null is ignored.
    void SetMuxFunction(ParamMuxFunction function);

    // The trigger range; plain stores that update nothing.
    void SetTriggerMinEnabled(bool enabled) { m_triggerMinSet = enabled; }
    void SetTriggerMin(double min) { m_triggerMin = min; }
    void SetTriggerMaxEnabled(bool enabled) { m_triggerMaxSet = enabled; }
    void SetTriggerMax(double max) { m_triggerMax = max; }

protected:
    void Update(IConstCaptureParam* changed) override;

private:
    double CombinedValue(bool withMapping) const;
    bool PassesTrigger(IConstCaptureParam* source) const;
    bool IsSource(const ICaptureParam* target, IConstCaptureParam*& source) const;
    void OnSettingChanged() override;

    ParamMuxFunction m_muxFunction;
    double m_triggerMin = 0.0;
    double m_triggerMax = 0.0;
    bool m_triggerMinSet = false;
    bool m_triggerMaxSet = false;
};

} // namespace Tovik::DataModel::Objects
