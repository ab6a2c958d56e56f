/*
 * Joins the source texts into one string and sends it to the targets, and runs again when the
 * separator changes.
 */
#include "datamodel/capture/links/MultipleCaptureStringLink.h"

#include "core/text/StringUtils.h"

namespace Tovik::DataModel::Objects {

void CMultipleCaptureStringLink::SetSeparator(const char* separator) {
    // Null compares as the empty text, so null on an empty separator triggers no update.
    if (Core::StringUtils::AreEqual(m_separator, separator ? separator : ""))
        return;
    m_separator.Assign(separator);
    if (m_enabled && !m_triggerOnModificationOnly)
        RunUpdate(nullptr);
}

void CMultipleCaptureStringLink::Update(IConstCaptureString*) {
    Core::CCharString joined;
    // Testing joined for emptiness would lose a separator after an empty first text: "" and "b"
    // with "-" must give "-b".
    bool first = true;
    for (const CItem& item : m_sources) {
        if (!first)
            joined.Append(m_separator);
        joined.Append(item.m_source->GetValue());
        first = false;
    }
    ForEachTarget([&joined](const CTarget& target) { target.m_target->SetValue(joined); });
}

} // namespace Tovik::DataModel::Objects
