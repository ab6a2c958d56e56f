// The skin reader's side of the XML library: the SAX2 adapter, the parse of a file or a text,
// the messages of the XML parser and the locale of a whole parse.

#include "appengine/skin/reader/ReaderLimits.h"
#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skin/reader/XMLNamedAttributes.h"
#include "audio/dsp/HostGlue.h"
#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/log/MessageLog.h"
#include "core/text/LocaleRecord.h"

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
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tovik::AppEngine {

namespace {

// The library is set up once and never torn down while the process runs: a reader may live
// until the very end, and the library's exit-time allocations are reachable from its globals.
bool g_xmlPlatformReady = false;
std::once_flag g_xmlPlatformOnce;

// Switches the calling thread to the "C" locale for the lifetime of the object.
class CScopedParseLocale {
public:
    CScopedParseLocale()
        : m_record(Core::NewLocale(63, "C", nullptr))
        , m_previous(Core::UseLocale(m_record)) {}
    ~CScopedParseLocale() {
        Core::UseLocale(m_previous);
        Core::FreeLocale(m_record);
    }
    CScopedParseLocale(const CScopedParseLocale&) = delete;
    CScopedParseLocale& operator=(const CScopedParseLocale&) = delete;

private:
    Core::CLocaleRecord* m_record;
    Core::CLocaleRecord* m_previous;
};

// Thrown from the adapter's callbacks to end the XML parse of a reader that stopped.
struct CParseStopped {};

} // namespace

// Forwards the SAX2 events of one parse to the reader's dispatch and keeps that parse's locator.
class CSkinParser::CSaxAdapter : public xercesc::DefaultHandler {
public:
    explicit CSaxAdapter(CSkinParser& parser)
        : m_parser(parser) {}

    void setDocumentLocator(const xercesc::Locator* const locator) override { m_locator = locator; }

    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override {
        // Stops before the XML parser's own cost of deep nesting grows.
        if (++m_depth > ReaderLimits::kMaxElementDepth)
            Stop("elements nested too deep");
        const XMLSize_t count = attributes.getLength();
        if (count > static_cast<XMLSize_t>(ReaderLimits::kMaxAttributesPerElement)) {
            Core::CCharString reason;
            reason.Format("element with more than %d attributes",
                          ReaderLimits::kMaxAttributesPerElement);
            Stop(reason);
        }
        if (!m_defaultedChars.empty()) {
            const auto found = m_defaultedChars.find(qname);
            if (found != m_defaultedChars.end() &&
                !m_parser.CountDefaultedCharacters(found->second))
                throw CParseStopped();
        }
        // Handlers may keep nothing of the set beyond the call, so one set serves every element.
        m_attributes.Clear();
        for (XMLSize_t i = 0; i < count; ++i)
            m_attributes.SetAttribute(attributes.getQName(i), attributes.getValue(i));
        // The tag's buffer stays untouched during the call: nested reads have adapters of their
        // own.
        CXMLNamedAttributes::ConvertToUTF8(qname, m_tag, m_converter);
        m_parser.Start(m_tag.c_str(), m_attributes, &m_attributes);
        if (m_parser.IsStopped())
            throw CParseStopped();
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname) override {
        --m_depth;
        CXMLNamedAttributes::ConvertToUTF8(qname, m_tag, m_converter);
        m_parser.EndElement(m_tag.c_str());
        if (m_parser.IsStopped())
            throw CParseStopped();
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (length == 0 || !m_parser.WantsCharacterData())
            return;
        m_text.assign(chars, length);
        CXMLNamedAttributes::ConvertToUTF8(m_text.c_str(), m_textUtf8, m_converter);
        m_parser.CharacterData(m_textUtf8.c_str());
        if (m_parser.IsStopped())
            throw CParseStopped();
    }

    // Only internal entities are read; whatever an external one names is never opened.
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
        Core::CCharString reason("external entity '");
        reason.Append(systemId ? m_converter.ToUTF8(systemId) : "");
        reason.Append("' refused");
        Stop(reason);
        return nullptr;
    }

    // The expansion limit of the XML parser counts expansions, not characters: an entity's
    // expanded size (its text plus that of the entities it names) is bounded too.
    void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override {
        unsigned long long size = 0;
        for (const XMLCh* c = value; c && *c; ++c) {
            ++size;
            if (*c != u'&')
                continue;
            const XMLCh* end = c + 1;
            while (*end && *end != u';')
                ++end;
            if (!*end)
                continue;
            const auto found = m_entitySizes.find(std::u16string(c + 1, end));
            if (found != m_entitySizes.end())
                size += found->second;
            c = end;
        }
        if (size > ReaderLimits::kMaxEntityExpandedChars)
            Stop("entity expands too far");
        m_entitySizes[std::u16string(name)] = size;
    }

    // Every element of the type gets a copy of each default its DTD declares (counted whether
    // the element gives the attribute or not).
    void attributeDecl(const XMLCh* const elementName, const XMLCh* const, const XMLCh* const,
                       const XMLCh* const, const XMLCh* const value) override {
        if (value && *value)
            m_defaultedChars[elementName] += xercesc::XMLString::stringLen(value);
    }

    int GetLine() const { return m_locator ? static_cast<int>(m_locator->getLineNumber()) : 0; }

private:
    [[noreturn]] void Stop(const char* reason) {
        m_parser.StopParse(reason);
        throw CParseStopped();
    }

public:
    void warning(const xercesc::SAXParseException& exception) override {
        m_parser.ReportXmlProblem(1, static_cast<long>(exception.getLineNumber()),
                                  exception.getMessage());
    }
    void error(const xercesc::SAXParseException& exception) override {
        m_parser.ReportXmlProblem(2, static_cast<long>(exception.getLineNumber()),
                                  exception.getMessage());
    }
    void fatalError(const xercesc::SAXParseException& exception) override {
        m_parser.ReportXmlProblem(3, static_cast<long>(exception.getLineNumber()),
                                  exception.getMessage());
    }

private:
    CSkinParser& m_parser;
    const xercesc::Locator* m_locator = nullptr;
    int m_depth = 0;
    std::unordered_map<std::u16string, unsigned long long> m_entitySizes;
    // Characters of the declared attribute defaults, by element name.
    std::unordered_map<std::u16string, long long> m_defaultedChars;
    CXMLNamedAttributes m_attributes;
    std::string m_tag; // of the element being dispatched
    std::u16string m_text;
    std::string m_textUtf8;
    System::CWideCharConverter m_converter;
};

// The reader of each level of nested reads, set up once. A reader is reused only after a parse
// that returned normally or was ended by the adapter; one that the library left by another
// exception is replaced.
class CSkinParser::CXmlReaders {
public:
    // The level of a read that begins; every Enter is followed by a Leave of its level.
    std::size_t Enter() { return m_level++; }

    xercesc::SAX2XMLReader& Get(std::size_t level, CSaxAdapter& adapter) {
        if (level >= m_readers.size())
            m_readers.resize(level + 1);
        std::unique_ptr<xercesc::SAX2XMLReader>& reader = m_readers[level];
        if (!reader) {
            reader.reset(xercesc::XMLReaderFactory::createXMLReader());
            reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
            reader->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
            // A schema hint in a document is ignored, never opened: skins are not validated.
            reader->setFeature(xercesc::XMLUni::fgXercesLoadSchema, false);
        }
        reader->setContentHandler(&adapter);
        reader->setErrorHandler(&adapter);
        reader->setEntityResolver(&adapter);
        reader->setDeclarationHandler(&adapter);
        // Set for every parse: setting it starts the count of entity expansions again.
        m_security.setEntityExpansionLimit(ReaderLimits::kMaxEntityExpansions);
        reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &m_security);
        return *reader;
    }

    // keep: the reader may serve the next read of its level (the library did not leave it by an
    // exception of its own).
    void Leave(std::size_t level, bool keep) {
        m_level = level;
        if (level >= m_readers.size() || !m_readers[level])
            return;
        if (!keep) {
            m_readers[level].reset();
            return;
        }
        // The adapter lives only as long as its parse.
        xercesc::SAX2XMLReader& reader = *m_readers[level];
        reader.setContentHandler(nullptr);
        reader.setErrorHandler(nullptr);
        reader.setEntityResolver(nullptr);
        reader.setDeclarationHandler(nullptr);
    }

private:
    std::vector<std::unique_ptr<xercesc::SAX2XMLReader>> m_readers;
    std::size_t m_level = 0;
    xercesc::SecurityManager m_security;
};

void CSkinParser::CXmlReadersDeleter::operator()(CXmlReaders* readers) const {
    delete readers;
}

bool CSkinParser::InitializeXmlPlatform() {
    std::call_once(g_xmlPlatformOnce, [] {
        try {
            xercesc::XMLPlatformUtils::Initialize("en_US");
            g_xmlPlatformReady = true;
        } catch (...) {
        }
    });
    return g_xmlPlatformReady;
}

int CSkinParser::GetCurrentLine() const {
    return m_adapter ? m_adapter->GetLine() : 0;
}

bool CSkinParser::ParseFile(const char* path) {
    const CScopedParseLocale locale;
    PrepareParse();
    System::CPath absolute(path);
    absolute.Normalize();
    if (!absolute.IsAbsolute())
        absolute.MakeAbsolute(m_context.currentDirectory);
    Core::CCharString folder;
    folder.Attach(absolute.GetFolder());
    m_context.currentDirectory = folder;
    const bool result = ParseFileContent(absolute.GetString());
    EndParse();
    return result;
}

bool CSkinParser::ParseText(const char* text) {
    if (!text)
        return false;
    const CScopedParseLocale locale;
    PrepareParse();
    const bool result = ParseTextContent(text);
    EndParse();
    return result;
}

void CSkinParser::SetCurrentFile(const char* path) {
    System::CPath file(path);
    file.Normalize();
    m_context.currentFile = file.GetString();
    Core::CCharString folder;
    folder.Attach(file.GetFolder());
    m_context.variables.SetAttribute("_FILE_", m_context.currentFile);
    m_context.variables.SetAttribute("_DIR_", folder);
}

bool CSkinParser::ParseFileContent(const char* path) {
    const Core::CCharString keptFile(m_context.currentFile);
    SetCurrentFile(path);
    bool result = false;
    Core::CCharString message(m_context.currentFile);
    std::string content;
    // Regular files only: a pipe would block the reader and a device never end.
    if (!FileExists(m_context.currentFile)) {
        message.Append(": file does not exist");
        LogError(0, message);
    } else if (const int error = System::ReadRegularFile(
                   m_context.currentFile, ReaderLimits::kMaxDocumentBytes, content)) {
        message.Append(error == EFBIG ? ": file too large, not read" : ": file cannot be read");
        LogError(0, message);
    } else if (CountReadBytesOf(keptFile, content.size()) &&
               EnterDocument(m_context.currentFile, nullptr)) {
        result = RunXmlParse(m_context.currentFile, content.data(), content.size());
        LeaveDocument();
    }
    if (!result)
        m_success = false;
    if (keptFile.IsEmpty()) {
        m_context.currentFile.Clear();
        m_context.variables.RemoveAttribute("_FILE_");
        m_context.variables.RemoveAttribute("_DIR_");
    } else {
        SetCurrentFile(keptFile);
    }
    return result;
}

bool CSkinParser::ParseTextContent(const char* text) {
    if (!text)
        return false;
    const std::size_t size = std::strlen(text);
    if (size > ReaderLimits::kMaxDocumentBytes) {
        LogAtLine(0, "content: text too large, not read");
        m_success = false;
        return false;
    }
    if (!CountReadBytes(size) || !EnterDocument(nullptr, text))
        return false;
    const bool result = RunXmlParse("", text, size);
    LeaveDocument();
    return result;
}

bool CSkinParser::RunXmlParse(const char* systemId, const char* data, std::size_t size) {
    if (!InitializeXmlPlatform()) {
        LogError(0, "Internal error");
        return false;
    }
    CSaxAdapter adapter(*this);
    CSaxAdapter* const keptAdapter = std::exchange(m_adapter, &adapter);
    const std::size_t keptStarts = m_starts.size();
    if (!m_xmlReaders)
        m_xmlReaders.reset(new CXmlReaders);
    const std::size_t level = m_xmlReaders->Enter();
    bool result = false;
    bool keep = false;
    try {
        xercesc::SAX2XMLReader& reader = m_xmlReaders->Get(level, adapter);
        System::CWideCharConverter converter;
        const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(data), size,
                                                converter.ToWide(systemId), false);
        try {
            reader.parse(source);
            keep = true;
        } catch (const CParseStopped&) {
            keep = true;
            throw;
        }
        result = m_success;
    } catch (const CParseStopped&) {
    } catch (const xercesc::OutOfMemoryException&) {
        LogError(0, "Out of memory");
    } catch (...) {
        LogError(0, "Internal error");
    }
    m_xmlReaders->Leave(level, keep);
    // A nested read that stopped early must not leave its open elements to the including one.
    if (m_starts.size() > keptStarts)
        UnwindStarts(keptStarts);
    m_adapter = keptAdapter;
    if (!result)
        m_success = false;
    return result;
}

void CSkinParser::ReportXmlProblem(int severity, long line, const char16_t* message) {
    Core::CCharString text;
    text.Reserve(50);
    static constexpr const char* kLeads[] = {"", "%ld: ", "line %ld: ", "Fatal error line %ld: "};
    text.Format(kLeads[severity], line);
    System::CWideCharConverter converter;
    text.Append(converter.ToUTF8(message));
    text.Append(" (");
    System::CPath file(m_context.currentFile);
    file.MakeRelative(m_context.currentDirectory);
    text.Append(file.GetString());
    text.Append(")");
    if (severity > 1)
        m_success = false;
    LogError(severity > 1 ? 0 : 1, text);
}

void CSkinParser::RunBuildTimeScriptInclude(const Containers::IConstNamedAttributes& attributes) {
    const std::unique_ptr<char[]> path(Audio::DSP::GetPathAttribute(
        attributes, "build_time_script_include", m_context.currentDirectory));
    if (!path || !*path.get())
        return;
    // Both messages name the file with its line; the parse goes on without its functions.
    const auto report = [&](int type, const char* what) {
        Core::CCharString message;
        message.Format(what, GetCurrentLine(), path.get());
        message.Append(m_context.currentFile);
        message.Append(")");
        LogError(type, message);
    };
    if (!m_scriptEngine) {
        report(1, "line %d: no build-time script engine, '%s' ignored (");
        return;
    }
    // A file that cannot be read (missing, a FIFO, a device, past the size cap).
    if (!m_scriptEngine->AddScriptFile(path.get(), m_log)) {
        report(0, "line %d: build-time script include '%s' not read (");
        return;
    }
    m_scriptEngine->BuildModule(m_log);
}

} // namespace Tovik::AppEngine
