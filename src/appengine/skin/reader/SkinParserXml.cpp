// The skin reader's side of the XML parser: the adapter of its events, the parse of a file or a
// text, the messages of the XML parser and the locale of a whole parse. The parser itself is in
// a module of its own, opened with the first document (XmlParserModule.h).

#include "appengine/skin/reader/ReaderLimits.h"
#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skin/reader/XMLNamedAttributes.h"
#include "appengine/skin/reader/XmlParserLoader.h"
#include "appengine/skin/reader/XmlParserModule.h"
#include "audio/dsp/HostGlue.h"
#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/log/MessageLog.h"
#include "core/text/LocaleRecord.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

namespace {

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

// Forwards the events of one parse to the reader's dispatch; answers false to end the parse of a
// reader that stopped.
class CSkinParser::CSaxAdapter final : public Xml::IXmlHandler {
public:
    CSaxAdapter(CSkinParser& parser, const Xml::IXmlParser& xmlParser)
        : m_parser(parser)
        , m_xmlParser(xmlParser) {}

    bool StartElement(const char16_t* qname, const Xml::IXmlAttributes& attributes) override {
        // Stops before the XML parser's own cost of deep nesting grows.
        if (++m_depth > ReaderLimits::kMaxElementDepth)
            return Stop("elements nested too deep");
        const std::size_t count = attributes.GetCount();
        if (count > static_cast<std::size_t>(ReaderLimits::kMaxAttributesPerElement)) {
            Core::CCharString reason;
            reason.Format("element with more than %d attributes",
                          ReaderLimits::kMaxAttributesPerElement);
            return Stop(reason);
        }
        if (!m_defaultedChars.empty()) {
            const auto found = m_defaultedChars.find(qname);
            if (found != m_defaultedChars.end() &&
                !m_parser.CountDefaultedCharacters(found->second))
                return false;
        }
        // Handlers may keep nothing of the set beyond the call, so one set serves every element.
        m_attributes.Clear();
        for (std::size_t i = 0; i < count; ++i)
            m_attributes.SetAttribute(attributes.GetName(i), attributes.GetValue(i));
        // The tag's buffer stays untouched during the call: nested reads have adapters of their
        // own.
        CXMLNamedAttributes::ConvertToUTF8(qname, m_tag, m_converter);
        m_parser.Start(m_tag.c_str(), m_attributes, &m_attributes);
        return !m_parser.IsStopped();
    }

    bool EndElement(const char16_t* qname) override {
        --m_depth;
        CXMLNamedAttributes::ConvertToUTF8(qname, m_tag, m_converter);
        m_parser.EndElement(m_tag.c_str());
        return !m_parser.IsStopped();
    }

    bool Characters(const char16_t* chars, std::size_t length) override {
        if (!m_parser.WantsCharacterData())
            return true;
        m_text.assign(chars, length);
        CXMLNamedAttributes::ConvertToUTF8(m_text.c_str(), m_textUtf8, m_converter);
        m_parser.CharacterData(m_textUtf8.c_str());
        return !m_parser.IsStopped();
    }

    // Only internal entities are read; whatever an external one names is never opened.
    bool ExternalEntity(const char16_t* systemId) override {
        Core::CCharString reason("external entity '");
        reason.Append(m_converter.ToUTF8(systemId));
        reason.Append("' refused");
        return Stop(reason);
    }

    // The expansion limit of the XML parser counts expansions, not characters: an entity's
    // expanded size (its text plus that of the entities it names) is bounded too.
    bool InternalEntityDeclaration(const char16_t* name, const char16_t* value) override {
        unsigned long long size = 0;
        for (const char16_t* c = value; c && *c; ++c) {
            ++size;
            if (*c != u'&')
                continue;
            const char16_t* end = c + 1;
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
            return Stop("entity expands too far");
        m_entitySizes[std::u16string(name)] = size;
        return true;
    }

    // Every element of the type gets a copy of each default its DTD declares (counted whether
    // the element gives the attribute or not).
    bool AttributeDeclaration(const char16_t* elementName, const char16_t* value) override {
        if (value && *value)
            m_defaultedChars[elementName] +=
                static_cast<long long>(std::char_traits<char16_t>::length(value));
        return true;
    }

    void Problem(int severity, long line, const char16_t* message) override {
        m_parser.ReportXmlProblem(severity, line, message);
    }

    int GetLine() const { return static_cast<int>(m_xmlParser.GetLine()); }

private:
    bool Stop(const char* reason) {
        m_parser.StopParse(reason);
        return false;
    }

    CSkinParser& m_parser;
    const Xml::IXmlParser& m_xmlParser;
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

// The parser of each level of nested reads, made once. A parser is reused only after a parse
// that returned normally or was ended by the adapter; one that the XML library left by another
// exception is replaced.
class CSkinParser::CXmlReaders {
public:
    // The level of a read that begins; every Enter is followed by a Leave of its level.
    std::size_t Enter() { return m_level++; }

    // Null when the parser cannot be made.
    Xml::IXmlParser* Get(Xml::IXmlParserFactory& factory, std::size_t level) {
        if (level >= m_readers.size())
            m_readers.resize(level + 1);
        std::unique_ptr<Xml::IXmlParser>& reader = m_readers[level];
        if (!reader)
            reader.reset(factory.CreateParser(ReaderLimits::kMaxEntityExpansions));
        return reader.get();
    }

    // keep: the parser may serve the next read of its level.
    void Leave(std::size_t level, bool keep) {
        m_level = level;
        if (!keep && level < m_readers.size())
            m_readers[level].reset();
    }

private:
    std::vector<std::unique_ptr<Xml::IXmlParser>> m_readers;
    std::size_t m_level = 0;
};

void CSkinParser::CXmlReadersDeleter::operator()(CXmlReaders* readers) const {
    delete readers;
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
        message.Append(System::FileExists(m_context.currentFile) ? ": not a regular file, not read"
                                                                 : ": file does not exist");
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
    std::string problem;
    Xml::IXmlParserFactory* const factory = Xml::OpenXmlParserModule(&problem);
    if (!factory) {
        LogError(0, problem.c_str());
        m_success = false;
        return false;
    }
    if (!m_xmlReaders)
        m_xmlReaders.reset(new CXmlReaders);
    const std::size_t level = m_xmlReaders->Enter();
    Xml::IXmlParser* const reader = m_xmlReaders->Get(*factory, level);
    if (!reader) {
        m_xmlReaders->Leave(level, false);
        LogError(0, "Internal error");
        m_success = false;
        return false;
    }
    CSaxAdapter adapter(*this, *reader);
    CSaxAdapter* const keptAdapter = std::exchange(m_adapter, &adapter);
    const std::size_t keptStarts = m_starts.size();
    System::CWideCharConverter converter;
    const Xml::EXmlParseResult outcome =
        reader->Parse(converter.ToWide(systemId), data, size, adapter);
    const bool result = outcome == Xml::EXmlParseResult::kCompleted && m_success;
    if (outcome == Xml::EXmlParseResult::kOutOfMemory)
        LogError(0, "Out of memory");
    else if (outcome == Xml::EXmlParseResult::kFailed)
        LogError(0, "Internal error");
    m_xmlReaders->Leave(level, outcome == Xml::EXmlParseResult::kCompleted ||
                                   outcome == Xml::EXmlParseResult::kStopped);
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
