#pragma once

#include "core/CharString.h"
#include "core/DynamicVector.h"
#include "datamodel/info/ParamValueToText.h"

namespace Tovik::DataModel::Objects {

// The converter of enumerations: integer values from the first value on each have a text of a
// ";"-separated list ("Off;On"); other values read "Out Of Bounds" (or the text set instead).
// Text is read back by entry (case-insensitive unless asked otherwise), else as a number.
//
// Settings change without notification; one thread changes them, and not while another
// converts. Converting allocates: not for the audio thread.
class CEnumToText : public virtual IParamValueToText {
public:
    // realValues: a text that matches no entry is read as a real number rather than an integer.
    explicit CEnumToText(const char* texts = "", int firstValue = 0, bool realValues = false);
    CEnumToText(const CEnumToText& other);
    CEnumToText& operator=(const CEnumToText&) = delete;
    ~CEnumToText() override;

    char* ValueToText(double value, char*& text) const override;
    bool TextToValue(const char* text, double& value) const override;
    IParamValueToText* Clone() const override;

    // Empty fields between two separators are entries too; an empty text gives no entry.
    void SetTexts(const char* texts, int firstValue);
    void SetCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }
    void SetOutOfBoundsText(const char* text) { m_outOfBoundsText = text; }

    int GetCount() const { return m_texts.GetSize(); }
    const char* GetText(int index) const;
    int GetFirstValue() const { return m_firstValue; }

private:
    bool ReadNumber(const char* text, double& value) const;

    Core::TDynamicVector<Core::CCharString, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>
        m_texts;
    int m_firstValue = 0;
    bool m_caseSensitive = false;
    bool m_realValues;
    Core::CCharString m_outOfBoundsText;
};

} // namespace Tovik::DataModel::Objects
