/*
 * Runs the base reader's dispatch first and appends to m_xml only the elements that it leaves
 * unhandled. Start tags, character data and end tags go to the same string in the order of their
 * events, so nesting needs no record here. Both element methods then report the element as
 * handled.
 */
#include "appengine/skin/reader/SkinParserToXmlString.h"
#include "serialization/xml/EncodeXmlText.h"

#include <memory>

namespace Tovik::AppEngine {

CSkinParserToXmlString::CSkinParserToXmlString(Core::IMessageLog* log,
                                               BuildTimeScriptEngineFactory scriptEngineFactory)
    : CSkinParser(log, scriptEngineFactory) {
    SetKeepsCharacterData(true);
}

bool CSkinParserToXmlString::CallCharacterData(const char* text) {
    if (!text || !*text)
        return true;
    // The line break written after the last tag would become part of the text.
    const int length = m_xml.GetLength();
    // With the string ending in a start tag and its line break, the text "hi" removes the break
    // and follows the tag directly. The length test keeps an empty string from being indexed at
    // -1.
    if (length > 0 && m_xml[length - 1] == '\n')
        m_xml.Truncate(length - 1);
    const std::unique_ptr<char[]> escaped(Serialization::EncodeXmlText(text));
    m_xml.Append(escaped.get());
    return true;
}

bool CSkinParserToXmlString::CallBeginElementHandler(
    const char* tag, const Containers::IConstNamedAttributes& attributes, bool& handled) {
    const bool result = CSkinParser::CallBeginElementHandler(tag, attributes, handled);
    if (!handled) {
        m_xml.Append("<");
        m_xml.Append(tag);
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            attributes.CreateNamesIterator());
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
            attributes.CreateValuesIterator());
        // Names and values come from two iterators over the same set, which must move in step to
        // keep each value with its name.
        for (names->First(), values->First(); !names->IsEnd(); names->Next(), values->Next()) {
            const std::unique_ptr<char[]> escaped(Serialization::EncodeXmlText(values->GetValue()));
            m_xml.Append(" ");
            m_xml.Append(names->GetValue());
            m_xml.Append("=\"");
            m_xml.Append(escaped.get());
            m_xml.Append("\"");
        }
        m_xml.Append(">\n");
    }
    // Set only after the test above, which needs the base class's own answer.
    handled = true;
    return result;
}

bool CSkinParserToXmlString::CallEndElementHandler(const char* tag, bool& handled) {
    const bool result = CSkinParser::CallEndElementHandler(tag, handled);
    if (!handled) {
        m_xml.Append("</");
        m_xml.Append(tag);
        m_xml.Append(">\n");
    }
    handled = true;
    return result;
}

} // namespace Tovik::AppEngine
