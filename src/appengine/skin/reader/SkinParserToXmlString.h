#pragma once

#include "appengine/skin/reader/SkinParser.h"

namespace Tovik::AppEngine {

// A reader that writes every element no handler takes back out as XML text, one start or end tag
// per line (never the empty-element form), with attribute values and character data escaped so
// that the text always parses again. Character data stays where it was read: the line break
// after a tag gives way to the text that follows it. The owner reads the text from m_xml. Same
// threading as CSkinParser.
class CSkinParserToXmlString : public CSkinParser {
public:
    explicit CSkinParserToXmlString(Core::IMessageLog* log,
                                    BuildTimeScriptEngineFactory scriptEngineFactory =
                                        GetDefaultBuildTimeScriptEngineFactory());

    bool CallBeginElementHandler(const char* tag,
                                 const Containers::IConstNamedAttributes& attributes,
                                 bool& handled) override;
    bool CallEndElementHandler(const char* tag, bool& handled) override;
    bool CallCharacterData(const char* text) override;

    Core::CCharString m_xml;
};

} // namespace Tovik::AppEngine
