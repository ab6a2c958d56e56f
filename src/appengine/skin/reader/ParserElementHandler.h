#pragma once

namespace Tovik::Containers {
class IConstNamedAttributes;
}

namespace Tovik::AppEngine {

// The entry through which elements reach a skin reader's dispatch: from the XML parser, and from
// templates replaying recorded markup. Each start is followed, later, by the end of the same tag;
// the attributes are valid for the call only. Called on the reader's thread.
class IParserElementHandler {
public:
    virtual bool StartElement(const char* tag,
                              const Containers::IConstNamedAttributes& attributes) = 0;
    virtual bool EndElement(const char* tag) = 0;
    virtual ~IParserElementHandler() = default;
};

} // namespace Tovik::AppEngine
