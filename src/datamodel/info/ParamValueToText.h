#pragma once

#include "core/CharString.h"
#include "core/EventProvider.h"

namespace Tovik::DataModel::Objects {

// Turns a parameter's double value into display text and typed text back into a value. Every
// parameter description owns one (Tovik::DataModel::Objects::CParamInfo).
//
// Texts are returned as new[] arrays that the caller frees with delete[]. Formatting and parsing
// are read-only and switch only the calling thread's locale, so several threads may use one
// converter at once while nobody changes its settings. They allocate: not for the audio thread.
class IParamValueToText {
public:
    // The text of the value; the same pointer is also stored in text (whatever it held before
    // is not freed).
    virtual char* ValueToText(double value, char*& text) const = 0;
    // False when nothing could be read; value is then not meaningful.
    virtual bool TextToValue(const char* text, double& value) const = 0;
    // A new converter of the same class and settings, owned by the caller.
    virtual IParamValueToText* Clone() const = 0;

    virtual ~IParamValueToText() = default;
};

// The default converter: a number written by a printf format into a text template ("{value}"
// stands for the number; "{{" writes one brace; other brace groups are copied), optionally
// rounded to significant digits, without trailing zeros, followed by a space and by an SI
// magnitude letter (T, G, M, k, m, u, n), the value being scaled to match.
//
// Formats are checked (datamodel/info/ValueFormat.h): a refused format falls back to "%.1f".
// Setters notify the changed event when a setting changes (SetFormat and SetValueFormat when
// the text differs). One thread changes settings, and not while another formats.
class CParamValueToText : public virtual IParamValueToText {
public:
    CParamValueToText(const char* format = "%.2f", bool valueSuffix = false,
                      const char* textTemplate = "{value}");
    // Same settings, an empty value-format spec and no listeners.
    CParamValueToText(const CParamValueToText& other);
    CParamValueToText& operator=(const CParamValueToText&) = delete;
    ~CParamValueToText() override;

    char* ValueToText(double value, char*& text) const override;
    // A real number under the "C" locale; with the value suffix on, a magnitude letter after the
    // number ("2.5k", "10 m") scales it.
    bool TextToValue(const char* text, double& value) const override;
    IParamValueToText* Clone() const override;

    // A full printf format for one double ("%.2f", "%+.1f"); a refused one becomes "%.1f". The
    // value-format spec follows: ".2" for "%.2f", empty for formats of another shape.
    void SetFormat(const char* format);
    const char* GetFormat() const { return m_format; }

    // The short form skins read and write ("value_format"): ".2" means "%.2f"; empty, null or a
    // refused spec means "%.1f".
    void SetValueFormat(const char* spec);
    const char* GetValueFormat() const { return m_valueFormatSpec; }
    static bool IsValidValueFormat(const char* spec);

    void SetValueSuffix(bool on);
    bool GetValueSuffix() const { return m_valueSuffix; }
    // Rounding to that many significant digits before formatting; off when not above 0.
    void SetSignificantDigits(int digits);
    int GetSignificantDigits() const { return m_significantDigits; }
    void SetDropTrailingZeros(bool on);
    bool GetDropTrailingZeros() const { return m_dropTrailingZeros; }
    void SetAddSpaceAfterValue(bool on);
    bool GetAddSpaceAfterValue() const { return m_addSpaceAfterValue; }

    Core::IEventProvider& GetChangedEvent() const { return m_changed; }

private:
    void AppendNumber(Core::CCharString& result, double value) const;
    // Stores a flag or number and notifies, when it differs.
    template <class T>
    void ChangeSetting(T& setting, T value);

    Core::CCharString m_template;
    Core::CCharString m_format;
    Core::CCharString m_valueFormatSpec;
    bool m_valueSuffix;
    mutable Core::CEventProvider m_changed;
    int m_significantDigits = -1;
    bool m_dropTrailingZeros = false;
    bool m_addSpaceAfterValue = false;
};

} // namespace Tovik::DataModel::Objects
