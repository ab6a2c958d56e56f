#pragma once

// The skin reader's XML parser, behind interfaces of virtual calls only. The XML library and the
// many libraries it brings (a network client with its TLS, directory and Unicode libraries) are
// a module of their own (tovik-xml.so, beside the module holding this library's code), which the
// reader opens with its first document: loading the framework's library, which every host does
// for every run, never maps them.
//
// The module and this library share only this header: nothing in it needs a symbol of either
// side, and the module needs none of this library's (hosts load it with its symbols kept local).
// Text crosses as the parser's UTF-16 and plain pointers, never as a library type.

#include <cstddef>

namespace Tovik::AppEngine::Xml {

// The attributes of one element, in document order; valid during the call that passes them.
class IXmlAttributes {
public:
    virtual std::size_t GetCount() const = 0;
    virtual const char16_t* GetName(std::size_t index) const = 0;
    virtual const char16_t* GetValue(std::size_t index) const = 0;

protected:
    ~IXmlAttributes() = default;
};

// Receives the events of one parse, on the thread that runs it. A call that answers false ends
// the parse at once (Parse answers kStopped); an exception that leaves a call ends it as kFailed.
class IXmlHandler {
public:
    virtual bool StartElement(const char16_t* name, const IXmlAttributes& attributes) = 0;
    virtual bool EndElement(const char16_t* name) = 0;
    virtual bool Characters(const char16_t* text, std::size_t length) = 0;
    // The parser never opens an external entity; the handler says whether the parse goes on
    // without it.
    virtual bool ExternalEntity(const char16_t* systemId) = 0;
    // A DTD's declarations, before the elements that use them.
    virtual bool InternalEntityDeclaration(const char16_t* name, const char16_t* value) = 0;
    // value: the attribute's declared default, null when it has none.
    virtual bool AttributeDeclaration(const char16_t* elementName, const char16_t* value) = 0;
    // 1 a warning, 2 an error, 3 a fatal error (the parser ends the parse after it).
    virtual void Problem(int severity, long line, const char16_t* message) = 0;

protected:
    ~IXmlHandler() = default;
};

enum class EXmlParseResult {
    kCompleted,   // the whole document was read (its problems were reported)
    kStopped,     // a handler call answered false
    kOutOfMemory, // the parser ran out of memory
    kFailed,      // the parser, or a handler call, left by an exception
};

// One parser, reused parse after parse (setting one up costs about as much as parsing a small
// file). Not thread-safe: one parse at a time, on one thread; a handler may start another parse,
// on another parser. After kOutOfMemory or kFailed the parser is in no known state: delete it.
class IXmlParser {
public:
    virtual ~IXmlParser() = default;
    // Parses size bytes at data (not terminated); systemId names the document in messages.
    virtual EXmlParseResult Parse(const char16_t* systemId, const char* data, std::size_t size,
                                  IXmlHandler& handler) = 0;
    // The line of the parse under way (during a handler call); 0 outside one.
    virtual long GetLine() const = 0;
};

// The module's parsers. Lives, like the module, until the process ends; any thread may call it.
class IXmlParserFactory {
public:
    // A new parser (the caller deletes it); the parser stops a document after entityExpansions
    // expansions of entities. Null when it cannot be made.
    virtual IXmlParser* CreateParser(unsigned entityExpansions) = 0;

protected:
    ~IXmlParserFactory() = default;
};

// What the two sides agree on; a change of any interface above changes the version.
inline constexpr int kXmlParserInterfaceVersion = 1;
inline constexpr const char* kXmlParserModuleName = "tovik-xml.so";
// The module's one exported function: sets the XML library up (once) and answers the factory,
// or null when the library cannot be set up or the version is not the module's.
inline constexpr const char* kXmlParserFactoryEntry = "TovikXmlParserFactory";
using XmlParserFactoryEntry = IXmlParserFactory* (*)(int interfaceVersion);

} // namespace Tovik::AppEngine::Xml
