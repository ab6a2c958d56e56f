#pragma once

#include "core/Ownership.h"
#include "datamodel/capture/links/CaptureObjectLink.h"
#include "datamodel/info/ParamValueCurves.h"

namespace Tovik::DataModel::Objects {

// A value x of a parameter described by `from` mapped into the parameter described by `to`
// through a curve:
// - normalised: x becomes from's position, passes through the curve, is reversed (1 - p) when
//   asked, and becomes a value of to's position mapper; the position is not limited;
// - value mode: x passes through the curve and, reversed, becomes to's max - y + to's min.
// Nothing is clipped: the target's own SetValue applies its rules. Pure; any thread.
double MapLinkedParamValue(double x, const IConstParamInfo& from, const IConstParamInfo& to,
                           const Math::IFunction& curve, bool normalized, bool reversed);

// The value limited for the diff modes: lowered to max when not below it, then raised to min
// when not above it (so a minimum above the maximum wins).
double LimitLinkedValue(double value, double min, double max);

// The mapping settings that the parameter links share: the mapping (a response curve's shared
// function, never owned, or a function handed over owned or borrowed; the shared identity at
// first), the normalised mode and reverse. Every change of a setting calls OnSettingChanged,
// where the link re-synchronises its targets by its own rules; a reverse change then notifies.
// One thread, as the links.
class CParamLinkSettings : public virtual IReverse {
public:
    void SetNormalized(bool normalized);
    // The curve's shared function replaces the mapping.
    void SetResponseCurve(EParamValueCurve curve);
    // Owned or borrowed as the flag says; null restores the identity.
    void SetMappingFunction(const Math::IFunction* function, bool owned);

    void SetReverse(bool reverse) override;
    bool IsReversed() const override { return m_reverse; }
    Core::IEventProvider& GetReverseChangedEvent() override { return m_reverseChangedEvent; }

protected:
    CParamLinkSettings();
    ~CParamLinkSettings() override;

    virtual void OnSettingChanged() = 0;

    Core::TOwnership<const Math::IFunction> m_mapping;
    bool m_reverse = false;
    bool m_normalized = false;

private:
    Core::CEventProvider m_reverseChangedEvent;
};

// The link between two parameters ("PARAM_LINK"): the target follows the source through the
// mapping of MapLinkedParamValue (value or normalised mode, a response curve or a formula,
// reverse). In diff mode the target keeps its own value and moves by the mapped movement of the
// source, limited to its range.
//
// Settings may change at any time. With the trigger always, each setting change re-synchronises
// the target at once, even while the link is disabled or paused (skins rely on a link showing
// its configuration); in diff mode an inactive link never moves the target, since the source's
// movements while it was inactive are not its to apply. A change of the target's description
// (range, mapper) makes an active link write again.
//
// Ownership: the mapping function is owned when handed over as owned (a formula); the response
// curves are shared and never owned. Source and target as TBaseCaptureObjectLink.
// Threads: one thread, no lock, as every link. Not for the audio thread.
class CCaptureParamLink : public TCaptureObjectLink<IConstCaptureParam, ICaptureParam>,
                          public CParamLinkSettings {
public:
    // The target is watched for description changes from here on, as one set later would be.
    explicit CCaptureParamLink(IConstCaptureParam* source = nullptr,
                               ICaptureParam* target = nullptr);
    ~CCaptureParamLink() override;

    // Switching diff mode off re-synchronises the target (trigger always); switching it on
    // starts from the current positions.
    void SetDiffMode(bool diffMode);
    bool IsDiffMode() const { return m_diffMode; }

protected:
    void Update() override;
    void OnEnabled() override;
    void OnTargetDetaching() override;
    void OnTargetAttached() override;

private:
    double Map(double value) const;
    void OnSettingChanged() override;
    void OnTargetInfoChanged();

    bool m_diffMode = false;
    double m_lastSourceValue = 0.0;
    TLinkListener<Core::TCommand<CCaptureParamLink>> m_infoChangedCommand{
        this, &CCaptureParamLink::OnTargetInfoChanged};
};

} // namespace Tovik::DataModel::Objects
