#pragma once

#include "datamodel/capture/CaptureString.h"
#include "datamodel/info/EnumToText.h"

#include <memory>

namespace Tovik::DataModel::Objects {

class IParamInfo;

// A string object whose text is the ";"-separated list of an enumerated parameter's value names.
// Writing it redefines the enumeration: the parameter's converter becomes an enumeration
// converter over the names, numbered from the parameter's rounded minimum, and the maximum moves
// so that the range holds one value per name (the separators are counted). The empty text gives
// the parameter back its numeric converter, leaving the maximum alone. A change of the minimum
// re-numbers the names from the new minimum without touching the maximum.
//
// Ownership: owns the enumeration converter and the numeric converter, and lends the one in use
// to the description (which does not own it). When the builder goes first, the description is
// given an owned clone of the converter it uses, so it never refers to a destroyed one. The
// description is not owned and must outlive the builder.
// Threads: no lock; the builder, the parameter and its readers run on one thread. Not for the
// audio thread.
class CParamTextEnumValueBuilderString : public virtual CCaptureString {
public:
    // The numeric converter (owned; may be null) becomes the description's converter.
    CParamTextEnumValueBuilderString(IParamInfo* info, IParamValueToText* numericConverter);
    ~CParamTextEnumValueBuilderString() override;

    // Stores the text, then rebuilds the enumeration (before the listeners hear of the change).
    void SetValueWithoutNotification(const char* text) override;

    void SetCaseSensitive(bool caseSensitive) { m_enumConverter.SetCaseSensitive(caseSensitive); }
    // The text of values outside the names; takes effect at once.
    void SetOutOfBoundsText(const char* text);

private:
    void Rebuild();
    void OnInfoChanged();

    CEnumToText m_enumConverter{"", 0, false};
    std::unique_ptr<IParamValueToText> m_numericConverter;
    IParamInfo* m_info;
    Core::TCommand<CParamTextEnumValueBuilderString> m_infoChangedCommand{
        this, &CParamTextEnumValueBuilderString::OnInfoChanged};
};

} // namespace Tovik::DataModel::Objects
