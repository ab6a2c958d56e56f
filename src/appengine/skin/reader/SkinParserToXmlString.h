#pragma once

#include "appengine/skin/reader/SkinParser.h"

namespace Tovik::AppEngine {

// A reader that writes every element no handler takes back out as XML text, one start or end tag
// per line (never the empty-element form, never character data), with attribute values escaped
// so that the text always parses again. The owner reads the text from m_xml. Same threading as
// CSkinParser.
class CSkinParserToXmlString : public CSkinParser {
public:
    using CSkinParser::CSkinParser;

    bool CallBeginElementHandler(const char* tag,
                                 const Containers::IConstNamedAttributes& attributes,
                                 bool& handled) override;
    bool CallEndElementHandler(const char* tag, bool& handled) override;

    Core::CCharString m_xml;
};

} // namespace Tovik::AppEngine
