#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "core/EventProvider.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/info/ParamValueToText.h"

namespace Tovik::DataModel::Objects {

// Writes a parameter as text through a content template whose placeholders stand for its value
// and description: "{value}", "{min}", "{max}", "{default}" (numbers formatted by the value
// converter below), "{text_value}" (the parameter's own converter), "{unit}", "{name}",
// "{comment}", "{display_name}" (the "display_name" metadata item, else the name) and
// "{as_string}" (the parameter's text form). "{{" writes one brace; an unknown token or an
// unclosed brace stays as it is.
//
// Ownership: owns its value converter and template. Threads: no lock; ToText reads the
// parameter on the calling thread, while nobody changes the settings. Not for the audio thread.
class CParamDataToText {
public:
    // A null content gives the empty template.
    explicit CParamDataToText(const char* valueFormat = "%.2f", bool valueSuffix = false,
                              const char* content = "{value}");
    virtual ~CParamDataToText();

    CParamDataToText(const CParamDataToText&) = delete;
    CParamDataToText& operator=(const CParamDataToText&) = delete;

    // A new text (array new; the caller frees it), also stored in text; never null.
    virtual void ToText(const IConstCaptureParam& param, char*& text) const;

    // Notifies the changed event when the template differs.
    void SetContent(const char* content);
    const char* GetContent() const { return m_content; }

    // Notified when the template or a setting of the value converter changed.
    Core::IEventProvider& GetChangedEvent() const { return m_changedEvent; }

    // The number formatting of the numeric placeholders, configured by the creator.
    CParamValueToText m_valueConverter;

private:
    void OnConverterChanged() { m_changedEvent.Notify(); }
    void AppendNumber(Core::CCharString& text, double value) const;
    void AppendToken(Core::CCharString& text, const char* token, int length,
                     const IConstCaptureParam& param) const;

    Core::TCommand<CParamDataToText> m_converterChangedCommand{
        this, &CParamDataToText::OnConverterChanged};
    Core::CCharString m_content;
    mutable Core::CEventProvider m_changedEvent;
};

} // namespace Tovik::DataModel::Objects
