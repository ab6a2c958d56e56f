/*
 * Turns a list of names into the converter and the maximum of a parameter description. Both
 * setters store their part and call Rebuild, which lends the description the enumeration
 * converter, or the numeric one for an empty text. A listener keeps the numbering in step with the
 * minimum.
 */
#include "datamodel/capture/links/ParamTextEnumValueBuilderString.h"

#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ValueRounding.h"

namespace Tovik::DataModel::Objects {

CParamTextEnumValueBuilderString::CParamTextEnumValueBuilderString(
    IParamInfo* info, IParamValueToText* numericConverter)
    : m_numericConverter(numericConverter)
    , m_info(info) {
    if (!m_info)
        return;
    if (m_numericConverter)
        m_info->SetValueToText(m_numericConverter.get(), false);
    m_info->GetInfoChangedEvent().AppendListener(&m_infoChangedCommand);
}

CParamTextEnumValueBuilderString::~CParamTextEnumValueBuilderString() {
    if (!m_info)
        return;
    // Unhooked first, so that the converter change below cannot reach a builder under destruction.
    m_info->GetInfoChangedEvent().RemoveListener(&m_infoChangedCommand);
    const IParamValueToText* inUse = m_info->GetValueToText();
    // A converter that someone else has set since is left alone. The null test keeps a description
    // without a converter from matching an empty m_numericConverter.
    if (inUse == &m_enumConverter || (inUse && inUse == m_numericConverter.get()))
        m_info->SetValueToText(inUse->Clone(), true);
    m_info = nullptr;
}

void CParamTextEnumValueBuilderString::SetValueWithoutNotification(const char* text) {
    CCaptureString::SetValueWithoutNotification(text);
    Rebuild();
}

void CParamTextEnumValueBuilderString::SetOutOfBoundsText(const char* text) {
    m_enumConverter.SetOutOfBoundsText(text);
    Rebuild();
}

void CParamTextEnumValueBuilderString::Rebuild() {
    if (!m_info)
        return;
    const char* text = GetValue();
    if (!text)
        text = "";
    const int first = RoundToClampedInt(m_info->GetMin());
    m_enumConverter.SetTexts(text, first);
    if (!*text && m_numericConverter) {
        m_info->SetValueToText(m_numericConverter.get(), false);
        return;
    }
    m_info->SetValueToText(&m_enumConverter, false);
    int separators = 0;
    for (const char* c = text; *c; ++c)
        separators += *c == ';';
    // The names count up from first: "Off;On;Auto" with a minimum of 0 has two separators, so the
    // maximum is 2.
    m_info->SetMax(static_cast<double>(first) + separators);
}

void CParamTextEnumValueBuilderString::OnInfoChanged() {
    if (!m_info)
        return;
    const int first = RoundToClampedInt(m_info->GetMin());
    // Other changes, such as the maximum set by Rebuild, leave the rounded minimum as it was and
    // need no renumbering.
    if (first != m_enumConverter.GetFirstValue())
        m_enumConverter.SetTexts(GetValue(), first);
}

} // namespace Tovik::DataModel::Objects
