#pragma once

namespace Tovik::Containers {
class IConstNamedAttributes;
}

namespace Tovik::AppEngine {

// The entry through which elements reach a skin reader's dispatch: from the XML parser, and from
// templates replaying recorded markup. Each start is followed, later, by the end of the same tag;
// the attributes are valid for the call only. Character data (UTF-8, valid for the call only)
// arrives between them, possibly in several pieces; a handler that keeps no text ignores it.
// Called on the reader's thread.
class IParserElementHandler {
public:
    virtual bool StartElement(const char* tag,
                              const Containers::IConstNamedAttributes& attributes) = 0;
    virtual bool EndElement(const char* tag) = 0;
    virtual bool CharacterData(const char* /*text*/) { return true; }
    virtual ~IParserElementHandler() = default;
};

} // namespace Tovik::AppEngine
