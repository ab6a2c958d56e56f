#pragma once

#include "datamodel/capture/links/CaptureObjectLink.h"
#include "datamodel/capture/links/ParamDataToText.h"

namespace Tovik::DataModel::Objects {

// Writes a parameter's text into a string object ("PARAM_TO_STRING_LINK"), through a
// CParamDataToText (by default "%.1f" and the content "{as_string}"). With the trigger always,
// the text is rewritten when the source's value changes (link active), and also when the
// source's description or the converter changes and when the source is attached, even while
// the link is disabled or paused: a label built from a link shows its parameter's description
// at once.
//
// Ownership: owns its converter; source and target as TBaseCaptureObjectLink.
// Threads: one thread, no lock. Not for the audio thread.
class CCaptureParamToStringLink
    : public TBaseCaptureObjectLink<IConstCaptureParam, ICaptureString> {
public:
    explicit CCaptureParamToStringLink(IConstCaptureParam* source = nullptr,
                                       ICaptureString* target = nullptr);
    ~CCaptureParamToStringLink() override;

    // The template and the number formatting, configured by the creator.
    CParamDataToText m_converter;

protected:
    void Update() override;
    void OnSourceDetaching() override;
    void OnSourceAttached() override;

private:
    void OnSettingsChanged();

    TLinkListener<Core::TCommand<CCaptureParamToStringLink>> m_converterChangedCommand{
        this, &CCaptureParamToStringLink::OnSettingsChanged};
    TLinkListener<Core::TCommand<CCaptureParamToStringLink>> m_sourceInfoCommand{
        this, &CCaptureParamToStringLink::OnSettingsChanged};
};

} // namespace Tovik::DataModel::Objects
