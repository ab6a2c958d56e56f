/*
 * Expands a template into the text for one parameter. ToText copies the plain stretches, resolves
 * doubled braces and passes each closed token to AppendToken, which appends the matching piece and
 * sends numbers through the value converter. Changes of the template and of the converter settings
 * both end in the same changed event.
 */
#include "datamodel/capture/links/ParamDataToText.h"

#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/info/ParamInfo.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace Tovik::DataModel::Objects {

namespace {

// Takes over a new[] text and appends it.
void AppendOwned(Core::CCharString& text, char* owned) {
    // Frees with delete[], as the new[] text requires, also when Append throws.
    std::unique_ptr<char[]> holder(owned);
    if (holder)
        text.Append(holder.get());
}

} // namespace

CParamDataToText::CParamDataToText(const char* valueFormat, bool valueSuffix, const char* content)
    : m_valueConverter(valueFormat, valueSuffix, "{value}")
    , m_content(content) {
    // The converter is a public member that can be altered directly, so its event is passed on
    // through this command.
    m_valueConverter.GetChangedEvent().AppendListener(&m_converterChangedCommand);
}

CParamDataToText::~CParamDataToText() {
    // The command is declared after the converter and is destroyed before it, so it has to be
    // unhooked while both exist.
    m_valueConverter.GetChangedEvent().RemoveListener(&m_converterChangedCommand);
}

void CParamDataToText::SetContent(const char* content) {
    if (Core::StringUtils::AreEqual(m_content, content ? content : ""))
        return;
    m_content.Assign(content);
    m_changedEvent.Notify();
}

void CParamDataToText::ToText(const IConstCaptureParam& param, char*& text) const {
    Core::CCharString result;
    const char* scan = m_content;
    while (*scan) {
        const char* brace = std::strchr(scan, '{');
        if (!brace) {
            result.Append(scan);
            break;
        }
        result.Append(scan, static_cast<int>(brace - scan));
        // Tested before the search for a closing brace, so "{{value}" gives the literal "{value}":
        // one brace is written and the scan goes on at "value}".
        if (brace[1] == '{') {
            result.Append("{");
            scan = brace + 2;
            continue;
        }
        // The nearest closing brace ends the token, so "{a{b}" is one unknown token and is copied
        // whole.
        const char* close = std::strchr(brace, '}');
        if (!close) {
            result.Append(brace);
            break;
        }
        // The + 1 takes in the closing brace, as the names in AppendToken include both: "{min}"
        // has length 5.
        AppendToken(result, brace, static_cast<int>(close - brace + 1), param);
        scan = close + 1;
    }
    text = Core::StringUtils::Duplicate(result);
}

void CParamDataToText::AppendNumber(Core::CCharString& text, double value) const {
    char* number = nullptr;
    AppendOwned(text, m_valueConverter.ValueToText(value, number));
}

void CParamDataToText::AppendToken(Core::CCharString& text, const char* token, int length,
                                   const IConstCaptureParam& param) const {
    // The token points into the template and does not end at its closing brace, so the length has
    // to bound the comparison.
    const std::string_view name(token, static_cast<std::size_t>(length));
    const IConstParamInfo& info = param.GetInfo();
    if (name == "{value}") {
        AppendNumber(text, param.GetValue());
    } else if (name == "{text_value}") {
        char* converted = nullptr;
        // Without a converter the token yields nothing; there is no fallback to the number.
        if (const IParamValueToText* converter = info.GetValueToText())
            AppendOwned(text, converter->ValueToText(param.GetValue(), converted));
    } else if (name == "{unit}") {
        text.Append(info.GetUnit());
    } else if (name == "{min}") {
        AppendNumber(text, info.GetMin());
    } else if (name == "{max}") {
        AppendNumber(text, info.GetMax());
    } else if (name == "{default}") {
        AppendNumber(text, info.GetDefault());
    } else if (name == "{comment}") {
        text.Append(info.GetComment());
    } else if (name == "{name}") {
        text.Append(info.GetName());
    } else if (name == "{display_name}") {
        Core::CCharString displayName;
        if (ReadMetadataText(info.GetObjectsFactory(), "display_name", displayName))
            text.Append(displayName);
        else
            text.Append(info.GetName());
    } else if (name == "{as_string}") {
        AppendOwned(text, param.GetValueAsText());
    } else {
        text.Append(token, length);
    }
}

} // namespace Tovik::DataModel::Objects
