// The skin reader's side of the XML library: the SAX2 adapter, the parse of a file or a text,
// the messages of the XML parser and the locale of a whole parse.

#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skin/reader/XMLNamedAttributes.h"
#include "audio/dsp/HostGlue.h"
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
#include <xercesc/util/XMLException.hpp>

#include <cstring>
#include <mutex>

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

} // namespace

// Forwards the SAX2 events of one parse to the reader's dispatch and keeps that parse's locator.
class CSkinParser::CSaxAdapter : public xercesc::DefaultHandler {
public:
    explicit CSaxAdapter(CSkinParser& parser)
        : m_parser(parser) {}

    void setDocumentLocator(const xercesc::Locator* const locator) override { m_locator = locator; }

    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override {
        // Handlers may keep nothing of the set beyond the call, so one set serves every element.
        m_attributes.Clear();
        const XMLSize_t count = attributes.getLength();
        for (XMLSize_t i = 0; i < count; ++i)
            m_attributes.SetAttribute(attributes.getQName(i), attributes.getValue(i));
        // The tag's buffer stays untouched during the call: nested reads have adapters of their
        // own.
        m_parser.Start(m_converter.ToUTF8(qname), m_attributes, &m_attributes);
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname) override {
        m_parser.EndElement(m_converter.ToUTF8(qname));
    }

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

    int GetLine() const { return m_locator ? static_cast<int>(m_locator->getLineNumber()) : 0; }

private:
    CSkinParser& m_parser;
    const xercesc::Locator* m_locator = nullptr;
    CXMLNamedAttributes m_attributes;
    System::CWideCharConverter m_converter;
};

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
    if (!FileExists(m_context.currentFile)) {
        Core::CCharString message(m_context.currentFile);
        message.Append(": file does not exist");
        LogError(0, message);
    } else {
        result = RunXmlParse(m_context.currentFile, nullptr);
    }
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
    return RunXmlParse(nullptr, text);
}

bool CSkinParser::RunXmlParse(const char* path, const char* text) {
    if (!InitializeXmlPlatform()) {
        LogError(0, "Internal error");
        return false;
    }
    CSaxAdapter adapter(*this);
    CSaxAdapter* const keptAdapter = std::exchange(m_adapter, &adapter);
    const std::size_t keptStarts = m_starts.size();
    bool result = false;
    try {
        const std::unique_ptr<xercesc::SAX2XMLReader> reader(
            xercesc::XMLReaderFactory::createXMLReader());
        reader->setContentHandler(&adapter);
        reader->setErrorHandler(&adapter);
        if (path) {
            System::CWideCharConverter converter;
            reader->parse(converter.ToWide(path));
        } else {
            const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text),
                                                    std::strlen(text), "", false);
            reader->parse(source);
        }
        result = m_success;
    } catch (const xercesc::OutOfMemoryException&) {
        LogError(0, "Out of memory");
    } catch (...) {
        LogError(0, "Internal error");
    }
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
    if (!m_scriptEngine) {
        Core::CCharString message;
        message.Format("line %d: no build-time script engine, '%s' ignored (", GetCurrentLine(),
                       path.get());
        message.Append(m_context.currentFile);
        message.Append(")");
        LogError(1, message);
        return;
    }
    m_scriptEngine->AddScriptFile(path.get(), m_log);
    m_scriptEngine->BuildModule(m_log);
}

} // namespace Tovik::AppEngine
