#pragma once

#include "appengine/skin/reader/BuildTimeScriptEngine.h"
#include "appengine/skin/reader/DefineParser.h"
#include "appengine/skin/reader/LoadBudget.h"
#include "appengine/skin/reader/ParserElementHandler.h"
#include "appengine/skin/reader/TemplateParser.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/DynamicVector.h"
#include "core/text/NamedAttributes.h"
#include "core/text/WideCharConverter.h"

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tovik::Core {
class IMessageLog;
}

namespace Tovik::AppEngine {

// Reads TIML documents (XML files or texts) and turns their elements into calls of the begin and
// end handlers that loaders register by tag. On the way it resolves defined tags, replays
// templates, substitutes "$name$" variable references into attribute values, records content for
// later instantiation and checks the document's root element. Every problem goes to the message
// log given at construction (not owned, required). Handlers are owned by the reader; the last
// registration for a tag wins. It also offers loaders numeric attributes that may be formulas
// and path attributes with file variants.
//
// One thread at a time and no lock; the XML parser's module is opened once per process, with the
// first document a reader parses (a read fails with the reason when it cannot be opened).
// Allocates and reads files: never on the audio thread.
class CSkinParser : public IParserElementHandler {
public:
    using BeginHandler = Core::TIArgReturnCommand<bool, const Containers::IConstNamedAttributes&>;
    using EndHandler = Core::TIReturnCommand<bool>;
    using NameParts =
        Core::TDynamicVector<const char*, Core::CExpGrowthStrategy, Core::TMemoryCopier>;
    // Told of the owner of a content recording that a parse ending abnormally discarded.
    using RecordingDiscarded = void (*)(void* owner);

    // The state a nested reader can inherit (CreateContextCopy, SetContext).
    class CParserContext {
    public:
        explicit CParserContext(Core::IMessageLog* log);

        CDefineParser defines;
        CTemplateParser templates;
        Containers::CNamedAttributes variables;
        // The folder relative paths are resolved against ('/'-terminated when set by ParseFile).
        Core::CCharString currentDirectory;
        Core::CCharString currentFile;
        // The budget of the load this reader belongs to, handed on by every copy; none outside
        // a skin load (then only the limits of each parse hold).
        LoadBudget budget;
    };

    // Copy flags of CreateContextCopy; they combine.
    enum : int {
        kCopyFileAndDirectory = 1,
        kCopyVariables = 2,
        kCopyTemplates = 4,
        kCopyDefines = 8,
    };

    // The factory makes the build-time script engine; without one, a root element's
    // "build_time_script_include" is reported and ignored.
    explicit CSkinParser(Core::IMessageLog* log, BuildTimeScriptEngineFactory scriptEngineFactory =
                                                     GetDefaultBuildTimeScriptEngineFactory());
    ~CSkinParser() override;
    CSkinParser(const CSkinParser&) = delete;
    CSkinParser& operator=(const CSkinParser&) = delete;

    // The reader takes the handler: deleted at once (false) for a null tag.
    bool RegisterBeginElementHandler(const char* tag, BeginHandler* handler);
    bool RegisterEndElementHandler(const char* tag, EndHandler* handler);
    // Deletes every handler, then registers the directives again.
    void ResetElementHandlers();
    // The tag the first element must have and no later one may use; empty: no check.
    void SetRootElement(const char* tag);
    void SetReportUnknownTags(bool report) { m_reportUnknownTags = report; }

    // A whole parse, state reset before and after, in the "C" locale.
    bool ParseFile(const char* path);
    bool ParseText(const char* text);
    // Parses into the current state (inclusion).
    bool ParseFileContent(const char* path);
    bool ParseTextContent(const char* text);

    // A new context, owned by the caller, with copies of the parts the flags choose.
    CParserContext* CreateContextCopy(int flags) const;
    // Takes the context's file, directory and variables, adds its definitions not defined here
    // and replaces the templates with copies of its own.
    void SetContext(const CParserContext& context);
    CParserContext& GetContext() { return m_context; }
    // Elements that may still be dispatched: the parse's own limit, and the load's budget.
    long long GetElementsLeft() const;
    // Elements this reader took from the load's budget, over all its parses.
    long long GetBudgetElementsTaken() const { return m_budgetElements; }
    // For a pass that spends none of the load's budget but reads what a later pass spends it on
    // (negative: none): a REPEAT that the later pass refuses against the elements left then is
    // refused here too, unsaid, instead of replayed for nothing.
    void SetWeighedElementsLeft(long long left) { m_weighedElementsLeft = left; }

    void SetCurrentDirectory(const char* folder) { m_context.currentDirectory = folder; }
    const char* GetCurrentDirectory() const { return m_context.currentDirectory; }
    const char* GetCurrentFile() const { return m_context.currentFile; }
    // Makes the path (normalised) the current file, with the variables "_FILE_" and "_DIR_".
    void SetCurrentFile(const char* path);
    // The line of the parse under way; 0 outside a parse.
    int GetCurrentLine() const;
    // What the messages of the element handler under way begin with: its tag, followed by its
    // id in quotes when it has one ("PARAM_LINK", "XY_PARAM_PAD 'pad'"); empty before any.
    const char* GetMessagePrefix() const { return m_messagePrefix.c_str(); }
    Core::IMessageLog* GetMessageLog() const { return m_log; }
    bool GetSuccess() const { return m_success; }

    void SetVariable(const char* name, const char* value);
    // The next whole parse continues the load of the last one (the build pass after its
    // pre-parse): it takes the built-in folder variables that parse found instead of asking the
    // system again, so both passes of a load read one set. Every other parse asks, so a change
    // of the environment or of the user's folders between two loads reaches the second. For the
    // next parse only.
    void ContinueLoad() { m_continueLoad = true; }
    // out: a new[] copy of text with the parameters of the active template instances and then
    // the variables substituted.
    void ExpandText(const char* text, char*& out) const;

    // Records the elements that follow, after resolution, until the recording ends. Does nothing
    // while a recording runs. When a parse ends with the recording still running, the recording
    // is discarded and onDiscarded (when given) receives the owner.
    void BeginContentRecording(void* owner, RecordingDiscarded onDiscarded = nullptr);
    // The recorded template (the caller owns it) and its owner; null and null without a recording.
    IParsedTemplate* EndContentRecording(void*& owner);
    bool IsRecordingContent() const { return m_recorder != nullptr; }

    // Whether the path names an existing regular file (no folder, pipe or device). Each path is
    // asked once per reader.
    bool FileExists(const char* path);

    // Numbers: a missing or empty attribute leaves value and gives true; a text that is not a
    // number is read as a constant formula; an invalid formula is reported and gives false.
    bool GetDoubleAttributeOrFormula(const Containers::IConstNamedAttributes& attributes,
                                     const char* name, double& value);
    bool GetIntAttributeOrFormula(const Containers::IConstNamedAttributes& attributes,
                                  const char* name, int& value);

    // Paths relative to the current directory, as new[] strings (or null) the caller frees.
    char* GetPathAttributeWithSuffix(const Containers::IConstNamedAttributes& attributes,
                                     const char* name, const char* suffix,
                                     const char* insertion) const;
    char* GetPathAttributeFromParts(const Containers::IConstNamedAttributes& attributes,
                                    const NameParts& parts) const;
    char* FindExistingPathVariant(const Containers::IConstNamedAttributes& attributes,
                                  const NameParts& parts);
    char* FindPathAttribute(const Containers::IConstNamedAttributes& attributes,
                            const NameParts& parts);
    char* FindPathAttribute(const Containers::IConstNamedAttributes& attributes,
                            const NameParts& parts, const NameParts& suffixParts);

    // The dispatch: from the XML parser and from template instances.
    bool StartElement(const char* tag,
                      const Containers::IConstNamedAttributes& attributes) override;
    bool StartEditableElement(const char* tag, Containers::INamedAttributes& attributes) override;
    bool EndElement(const char* tag) override;
    // Kept by the recording under way (content, template or repeat), else handed to
    // CallCharacterData; ignored inside DEFINE and UNDEFINE.
    bool CharacterData(const char* text) override;
    // Whether character data is of use now: a recording runs or the handlers keep text. The
    // XML parser's adapter converts none otherwise.
    bool WantsCharacterData() const;

    virtual bool CallBeginElementHandler(const char* tag,
                                         const Containers::IConstNamedAttributes& attributes,
                                         bool& handled);
    virtual bool CallEndElementHandler(const char* tag, bool& handled);
    // Character data outside any recording; the reader's handlers keep none.
    virtual bool CallCharacterData(const char* /*text*/) { return true; }

    // Called by the XML parser's adapter.
    void ReportXmlProblem(int severity, long line, const char16_t* message);
    // Stops the whole parse at a fixed limit: the error names the line and the file (or
    // "content"); every element that follows is refused at once.
    void StopParse(const char* reason);
    bool IsStopped() const { return m_stopped; }
    // Counts characters that a DTD's attribute defaults copied into an element against the
    // parse's budget; false once it stopped the parse.
    bool CountDefaultedCharacters(long long count);

protected:
    // For readers whose CallCharacterData keeps the text.
    void SetKeepsCharacterData(bool keeps) { m_keepsCharacterData = keeps; }
    // Asks the file system; FileExists caches the answers.
    virtual bool IsExistingFile(const char* path) const;

private:
    class CSaxAdapter;
    friend class CSaxAdapter;

    // What the start of an element did, so that its end undoes exactly that.
    enum class EStart : unsigned char {
        kHandled,  // reached a handler (or none was registered)
        kConsumed, // taken by an open DEFINE or UNDEFINE
        kRefused,  // refused by the root checks
        kDefined,  // a defined tag: its base type was started after it
        kTemplate, // a template use: the unfinished instance, if any
        kRecorded, // went into the content recording
    };
    struct CStartRecord {
        EStart kind;
        IParsedTemplateInstance* instance = nullptr;
        std::string baseType; // moves without a copy, unlike the framework's string
    };

    struct CTagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept;
    };
    template <class V>
    using TTagMap = std::unordered_map<std::string, V, CTagHash, std::equal_to<>>;

    // editable: the attributes as a set the dispatch may change in place (those of an element
    // read from XML), or null when they must be copied before a change.
    bool Start(const char* tag, const Containers::IConstNamedAttributes& attributes,
               Containers::INamedAttributes* editable);
    bool DispatchStart(const char* tag, const Containers::IConstNamedAttributes& attributes,
                       Containers::INamedAttributes* editable);
    // The rest of DispatchStart for a tag that no definition stands for.
    bool DispatchResolved(const char* tag, const Containers::IConstNamedAttributes& attributes,
                          Containers::INamedAttributes* editable);
    // A defined element: resolved is the base type of its tag, attributes its own set.
    bool StartDefined(const char* resolved, Containers::INamedAttributes& attributes);
    bool DispatchEnd(const char* tag);
    // Undoes one start that no definition stood for; tag is the element's resolved tag.
    bool EndRecord(CStartRecord& start, const char* tag);
    // Stops the parse for a value that substitution grew past its limit, or counts the
    // characters substitution made (chars) against the parse's budget.
    bool CheckSubstitution(long long chars, bool overlong);
    bool CheckRoot(const char* tag, const Containers::IConstNamedAttributes& attributes);
    bool StartTemplate(const char* tag, IParsedTemplate& parsedTemplate,
                       const Containers::IConstNamedAttributes& attributes);
    void FinishInstance(IParsedTemplateInstance* instance);
    void PushStart(EStart kind, IParsedTemplateInstance* instance = nullptr);
    // Drops the records above size, as a parse that stopped early leaves them.
    void UnwindStarts(std::size_t size);
    void PopLocalVariables();
    void RegisterDirectives();
    using DirectiveBegin = bool (CSkinParser::*)(const Containers::IConstNamedAttributes&);
    using DirectiveEnd = bool (CSkinParser::*)();
    void RegisterBeginElementMethod(const char* tag, DirectiveBegin method);
    void RegisterEndElementMethod(const char* tag, DirectiveEnd method);
    bool OnIncludeBegin(const Containers::IConstNamedAttributes& attributes);
    bool OnIncludeOnceBegin(const Containers::IConstNamedAttributes& attributes);
    bool OnDefineBegin(const Containers::IConstNamedAttributes& attributes);
    bool OnDefineEnd();
    bool OnUndefineBegin(const Containers::IConstNamedAttributes& attributes);
    bool OnUndefineEnd();
    bool OnTemplateBegin(const Containers::IConstNamedAttributes& attributes);
    bool OnTemplateEnd();
    bool OnTemplateUnloadBegin(const Containers::IConstNamedAttributes& attributes);
    bool OnVariableBegin(const Containers::IConstNamedAttributes& attributes);
    // False (reported) for a variable's value longer than a value may be.
    bool CheckVariableLength(const char* id, const char* value) const;
    bool OnLocalVariableBegin(const Containers::IConstNamedAttributes& attributes);
    bool OnRepeatBegin(const Containers::IConstNamedAttributes& attributes);
    bool OnRepeatEnd();
    bool OnDirectiveEnd();
    // Reads the file named by an INCLUDE or INCLUDE_ONCE ("ignore_missing" honoured).
    bool IncludeFile(const char* path, const Containers::IConstNamedAttributes& attributes);
    // One REPEAT copy: the template replayed with the index and its sequence number.
    void ReplayRepeatCopy(IParsedTemplate& body, const Core::CCharString& indexName,
                          const char* index, int sequence);
    // The constants, and the folders as the load's first parse found them.
    void SetBuiltInVariables();
    // Counts one more dispatched element; false (the parse stopped) past the budget.
    bool CountElement();
    bool CountElements(long long count);
    // Counts the text against the parse's character data limit; false once it stopped the parse.
    bool CountCharacters(const char* text);
    // Counts characters made by substitution against the parse's budget; false once it stopped
    // the parse.
    bool CountSubstitutedCharacters(long long count);
    // Counts a document's bytes against the parse's budget of bytes read; false once it stopped
    // the parse.
    bool CountReadBytes(std::size_t size);
    // The same for a file that the document includer (a file, or empty for a text) includes.
    bool CountReadBytesOf(const Core::CCharString& includer, std::size_t size);
    // The documents being read, innermost last: false (reported) for a cycle or past the limit.
    bool EnterDocument(const char* path, const char* text);
    void LeaveDocument() { m_documents.pop_back(); }
    // The document being read for messages: its file, "content" for a text.
    const char* GetDocumentName() const;
    // The error with the current line and the document: "Line 3: text (name)".
    void LogAtLine(int type, const char* text) const;
    void RunBuildTimeScriptInclude(const Containers::IConstNamedAttributes& attributes);

    void PrepareParse();
    void ClearRepeatState();
    void EndParse();
    // Runs one XML parse of a file (path) or a text into the current state.
    bool RunXmlParse(const char* systemId, const char* data, std::size_t size);
    void LogError(int type, const char* text) const;
    bool ReportInvalidFormula(const char* text);

    bool m_reportUnknownTags = true;
    CParserContext m_context;
    // The folders of the built-in variables as the last parse that asked found them, in the
    // order SetBuiltInVariables names them.
    Core::CCharString m_builtInFolders[4];
    bool m_builtInFoldersKnown = false;
    bool m_continueLoad = false;
    TTagMap<bool> m_fileExists;
    TTagMap<std::unique_ptr<BeginHandler>> m_beginHandlers;
    TTagMap<std::unique_ptr<EndHandler>> m_endHandlers;
    Core::IMessageLog* m_log;
    bool m_success = true;
    // Rebuilt for every handler call in storage kept from call to call.
    std::string m_messagePrefix;
    bool m_rootSeen = false;

    CTemplateParser m_repeatRecorder;
    int m_repeatCount = 0;
    int m_repeatStart = 0;
    Core::CCharString m_repeatIndexList;
    Core::CCharString m_repeatIndexName;
    bool m_repeatRecording = false;

    std::unique_ptr<CTemplateParser> m_recorder;
    void* m_recordingOwner = nullptr;
    RecordingDiscarded m_recordingDiscarded = nullptr;
    int m_recordingDepth = 0;

    bool m_insideDefine = false;
    bool m_insideUndefine = false;
    bool m_insideTemplate = false;
    bool m_keepsCharacterData = false;

    bool m_stopped = false;
    long long m_dispatchedElements = 0;
    long long m_budgetElements = 0;
    long long m_weighedElementsLeft = -1;
    long long m_dispatchedCharacters = 0;
    long long m_readBytes = 0;
    long long m_substitutedCharacters = 0;
    long long m_defaultedCharacters = 0;
    // Each document being read: a file's normalised path, or an INCLUDE's text.
    struct CDocument {
        bool isText;
        std::string key;
    };
    std::vector<CDocument> m_documents;

    CSaxAdapter* m_adapter = nullptr; // of the XML parse under way
    // The XML parsers, one per level of nested reads, kept from parse to parse: making one and
    // setting it up costs about as much as parsing a small file.
    class CXmlReaders;
    struct CXmlReadersDeleter {
        void operator()(CXmlReaders* readers) const;
    };
    std::unique_ptr<CXmlReaders, CXmlReadersDeleter> m_xmlReaders;
    Core::CCharString m_rootElement;
    std::set<std::string> m_includedOnce;
    std::vector<CStartRecord> m_starts;
    std::vector<IParsedTemplateInstance*> m_activeInstances;
    std::deque<std::pair<int, Core::CCharString>> m_localVariables;
    int m_depth = 0;
    std::unique_ptr<IBuildTimeScriptEngine> m_scriptEngine;
};

} // namespace Tovik::AppEngine
