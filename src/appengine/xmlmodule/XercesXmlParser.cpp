// The XML parser module (tovik-xml.so): Xerces-C's SAX2 reader behind the skin reader's parser
// interfaces. Built from this file alone and linked against Xerces-C only: it needs no symbol
// of the framework's library, and exports nothing but its factory.

#include "appengine/skin/reader/XmlParserModule.h"
#include "system/ModuleBoundary.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>
#include <mutex>

static_assert(sizeof(XMLCh) == sizeof(char16_t), "the interfaces pass the parser's UTF-16 as is");

namespace Tovik::AppEngine::Xml {
namespace {

// Thrown from the callbacks to end the parse of a handler that answered false.
struct SParseStopped {};

// The UTF-16 of the interfaces is the parser's own.
const char16_t* Text(const XMLCh* text) {
    return reinterpret_cast<const char16_t*>(text);
}

class CXercesAttributes final : public IXmlAttributes {
public:
    explicit CXercesAttributes(const xercesc::Attributes& attributes)
        : m_attributes(attributes) {}
    std::size_t GetCount() const override { return m_attributes.getLength(); }
    const char16_t* GetName(std::size_t index) const override {
        return Text(m_attributes.getQName(index));
    }
    const char16_t* GetValue(std::size_t index) const override {
        return Text(m_attributes.getValue(index));
    }

private:
    const xercesc::Attributes& m_attributes;
};

// Forwards the SAX2 events of one parse to its handler and keeps that parse's locator.
class CSaxForwarder final : public xercesc::DefaultHandler {
public:
    explicit CSaxForwarder(IXmlHandler& handler)
        : m_handler(handler) {}

    long GetLine() const { return m_locator ? static_cast<long>(m_locator->getLineNumber()) : 0; }

    void setDocumentLocator(const xercesc::Locator* const locator) override { m_locator = locator; }

    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override {
        Go(m_handler.StartElement(Text(qname), CXercesAttributes(attributes)));
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname) override {
        Go(m_handler.EndElement(Text(qname)));
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (length != 0)
            Go(m_handler.Characters(Text(chars), length));
    }
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
        Go(m_handler.ExternalEntity(systemId ? Text(systemId) : u""));
        return nullptr;
    }
    void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override {
        Go(m_handler.InternalEntityDeclaration(Text(name), Text(value)));
    }
    void attributeDecl(const XMLCh* const elementName, const XMLCh* const, const XMLCh* const,
                       const XMLCh* const, const XMLCh* const value) override {
        Go(m_handler.AttributeDeclaration(Text(elementName), value ? Text(value) : nullptr));
    }
    void warning(const xercesc::SAXParseException& exception) override { Report(1, exception); }
    void error(const xercesc::SAXParseException& exception) override { Report(2, exception); }
    void fatalError(const xercesc::SAXParseException& exception) override { Report(3, exception); }

private:
    static void Go(bool goOn) {
        if (!goOn)
            throw SParseStopped();
    }
    void Report(int severity, const xercesc::SAXParseException& exception) {
        m_handler.Problem(severity, static_cast<long>(exception.getLineNumber()),
                          Text(exception.getMessage()));
    }

    IXmlHandler& m_handler;
    const xercesc::Locator* m_locator = nullptr;
};

class CXercesParser final : public IXmlParser {
public:
    explicit CXercesParser(unsigned entityExpansions)
        : m_reader(xercesc::XMLReaderFactory::createXMLReader())
        , m_entityExpansions(entityExpansions) {
        m_reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
        m_reader->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        // A schema hint in a document is ignored, never opened: skins are not validated.
        m_reader->setFeature(xercesc::XMLUni::fgXercesLoadSchema, false);
    }

    EXmlParseResult Parse(const char16_t* systemId, const char* data, std::size_t size,
                          IXmlHandler& handler) override {
        CSaxForwarder forwarder(handler);
        m_forwarder = &forwarder;
        EXmlParseResult result = EXmlParseResult::kFailed;
        try {
            m_reader->setContentHandler(&forwarder);
            m_reader->setErrorHandler(&forwarder);
            m_reader->setEntityResolver(&forwarder);
            m_reader->setDeclarationHandler(&forwarder);
            // Set for every parse: setting it starts the count of entity expansions again.
            m_security.setEntityExpansionLimit(m_entityExpansions);
            m_reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &m_security);
            const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(data), size,
                                                    reinterpret_cast<const XMLCh*>(systemId),
                                                    false);
            try {
                m_reader->parse(source);
                result = EXmlParseResult::kCompleted;
            } catch (const SParseStopped&) {
                result = EXmlParseResult::kStopped;
            }
        } catch (const xercesc::OutOfMemoryException&) {
            result = EXmlParseResult::kOutOfMemory;
        } catch (...) {
            result = EXmlParseResult::kFailed;
        }
        m_forwarder = nullptr;
        // The forwarder lives only as long as its parse; a reader the library left by an
        // exception of its own is deleted instead (its state is unknown).
        if (result == EXmlParseResult::kCompleted || result == EXmlParseResult::kStopped) {
            m_reader->setContentHandler(nullptr);
            m_reader->setErrorHandler(nullptr);
            m_reader->setEntityResolver(nullptr);
            m_reader->setDeclarationHandler(nullptr);
        }
        return result;
    }

    long GetLine() const override { return m_forwarder ? m_forwarder->GetLine() : 0; }

private:
    std::unique_ptr<xercesc::SAX2XMLReader> m_reader;
    xercesc::SecurityManager m_security;
    unsigned m_entityExpansions;
    CSaxForwarder* m_forwarder = nullptr;
};

class CXercesParserFactory final : public IXmlParserFactory {
public:
    IXmlParser* CreateParser(unsigned entityExpansions) override {
        return Platform::GuardModuleCall<IXmlParser*>(
            nullptr, [entityExpansions] { return new CXercesParser(entityExpansions); });
    }
};

// The library is set up once and never torn down while the process runs: a parser may live
// until the very end, and the library's exit-time allocations are reachable from its globals.
bool g_xercesReady = false;
std::once_flag g_xercesOnce;
CXercesParserFactory g_factory;

// The factory, once the library is set up (with the first call); null when it cannot be.
IXmlParserFactory* SetUpFactory() {
    std::call_once(g_xercesOnce, [] {
        g_xercesReady = Platform::GuardModuleCall(false, [] {
            xercesc::XMLPlatformUtils::Initialize("en_US");
            return true;
        });
    });
    return g_xercesReady ? &g_factory : nullptr;
}

} // namespace
} // namespace Tovik::AppEngine::Xml

extern "C" __attribute__((visibility("default"))) Tovik::AppEngine::Xml::IXmlParserFactory*
TovikXmlParserFactory(int interfaceVersion) {
    namespace Xml = Tovik::AppEngine::Xml;
    return Tovik::Platform::AnswerModuleEntry<Xml::IXmlParserFactory>(
        interfaceVersion, Xml::kXmlParserInterfaceVersion, &Xml::SetUpFactory);
}
