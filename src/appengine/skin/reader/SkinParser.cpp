/*
 * Routes the start, text and end events of a skin document, and of the template replays that come
 * back into it, to recorders, definitions, templates or registered handlers. A start passes
 * through DispatchStart, then StartDefined if its tag is defined, then DispatchResolved, and
 * leaves a record on m_starts; DispatchEnd pops that record to learn how to undo the start.
 * Elements captured by a REPEAT or TEMPLATE recording leave no record, as their ends go to the
 * recorder too. PrepareParse and EndParse bracket each parse, and state left by a stopped parse is
 * released in the latter.
 */
#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skin/reader/ReaderLimits.h"
#include "appengine/skin/reader/XMLNamedAttributes.h"
#include "core/log/MessageLog.h"

#include <cstring>
#include <typeinfo>

namespace Tovik::AppEngine {

namespace {

// Applies to each template separately, as every template counts its own instances. The message in
// StartTemplate spells the number out, so change both together.
constexpr int kMaxLiveInstances = 128;

bool HasDelimiter(const Containers::IConstNamedAttributes& attributes) {
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
        attributes.CreateValuesIterator());
    for (values->First(); !values->IsEnd(); values->Next())
        if (const char* value = values->GetValue(); value && std::strchr(value, '$'))
            return true;
    return false;
}

// What substitution made of one element's values: the characters of the values it changed and
// whether one of them went past the limit of a value.
struct CSubstitution {
    long long chars = 0;
    bool overlong = false;
};

// What a template's parameters made of the values of a replayed element before it reached the
// reader (nothing for other sets).
CSubstitution SubstitutedSoFar(const Containers::INamedAttributes* attributes) {
    // The exact type test makes the static_cast below valid; a null set or one of another type
    // counts as nothing substituted.
    if (!attributes || typeid(*attributes) != typeid(CXMLNamedAttributes))
        return {};
    const auto& set = static_cast<const CXMLNamedAttributes&>(*attributes);
    return {set.GetExpandedChars(), set.HasOverlongValue()};
}

// Substitutes the variables into the values that hold a delimiter; names stay as written.
CSubstitution SubstituteVariables(Containers::INamedAttributes& target,
                                  const Containers::IConstNamedAttributes& variables) {
    // The set of an element read from XML edits its values where they are (an exact type test:
    // a cast that searches the class tree costs more than the rest of a small element). Its
    // account includes what a template's parameters made of it before.
    if (typeid(target) == typeid(CXMLNamedAttributes)) {
        auto& set = static_cast<CXMLNamedAttributes&>(target);
        set.ExpandVariablesInValues(variables, '$', ReaderLimits::kMaxValueChars);
        return {set.GetExpandedChars(), set.HasOverlongValue()};
    }
    CSubstitution result;
    std::vector<std::pair<Core::CCharString, std::string>> changed;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        target.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
        target.CreateValuesIterator());
    for (names->First(), values->First(); !names->IsEnd(); names->Next(), values->Next()) {
        const char* value = values->GetValue();
        if (!value || !std::strchr(value, '$'))
            continue;
        std::string text;
        if (!variables.ExpandVariables(value, text, '$', ReaderLimits::kMaxValueChars))
            continue;
        result.chars += static_cast<long long>(text.size());
        result.overlong = result.overlong || text.size() > ReaderLimits::kMaxValueChars;
        changed.emplace_back(Core::CCharString(names->GetValue()), std::move(text));
    }
    // New values are set only after the walk, so the set does not change under its own iterators;
    // the names were copied for the same reason.
    for (const auto& [name, value] : changed)
        target.SetAttribute(name, value.c_str());
    return result;
}

// The attributes with the variables substituted: edited in place when the caller allows it,
// otherwise a copy, made only when a value holds a delimiter.
class CSubstitutedAttributes {
public:
    // When editable is given it must be the same object as attributes: m_source keeps pointing at
    // attributes, and the edits show through it. Without it, attributes that hold no '$' are
    // passed on uncopied, and otherwise m_copy owns the edited set, so Get is valid only as long
    // as this object lives.
    CSubstitutedAttributes(const Containers::IConstNamedAttributes& attributes,
                           Containers::INamedAttributes* editable,
                           const Containers::IConstNamedAttributes& variables)
        : m_source(&attributes) {
        if (!editable && HasDelimiter(attributes)) {
            m_copy = std::make_unique<Containers::CNamedAttributes>(attributes);
            editable = m_copy.get();
            m_source = editable;
        }
        if (editable)
            m_substitution = SubstituteVariables(*editable, variables);
    }
    const Containers::IConstNamedAttributes& Get() const { return *m_source; }
    long long GetChars() const { return m_substitution.chars; }
    bool IsOverlong() const { return m_substitution.overlong; }

private:
    CSubstitution m_substitution;
    const Containers::IConstNamedAttributes* m_source;
    std::unique_ptr<Containers::CNamedAttributes> m_copy;
};

// Takes the handler; the one registered before for the tag goes.
template <class Map, class Handler>
bool StoreHandler(Map& handlers, const char* tag, Handler* handler) {
    // Ownership is taken before the tag is tested, so a handler passed with a null tag is deleted
    // and not leaked.
    std::unique_ptr<Handler> owned(handler);
    if (!tag)
        return false;
    handlers[tag] = std::move(owned);
    return true;
}

} // namespace

std::size_t CSkinParser::CTagHash::operator()(std::string_view key) const noexcept {
    // The 64-bit FNV-1a hash: exclusive-or with the byte first, then multiply. The cast to
    // unsigned char keeps bytes above 127 from being sign-extended, so UTF-8 tags hash alike
    // whether char is signed or not.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : key) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

CSkinParser::CParserContext::CParserContext(Core::IMessageLog* log)
    : defines(log)
    , templates("TEMPLATE", "TEMPLATE_INNER_CONTENT", log) {}

CSkinParser::CSkinParser(Core::IMessageLog* log, BuildTimeScriptEngineFactory scriptEngineFactory)
    : m_context(log)
    , m_log(log)
    , m_repeatRecorder("REPEAT", "", log)
    , m_scriptEngine(scriptEngineFactory ? scriptEngineFactory() : nullptr) {
    m_fileExists.max_load_factor(1.0f);
    m_beginHandlers.max_load_factor(1.0f);
    m_endHandlers.max_load_factor(1.0f);
    RegisterDirectives();
}

CSkinParser::~CSkinParser() {
    // Paused template instances are deleted here, while m_context and its templates still exist;
    // an instance must not outlive its template.
    UnwindStarts(0);
    if (m_scriptEngine)
        m_scriptEngine->Shutdown();
}

bool CSkinParser::RegisterBeginElementHandler(const char* tag, BeginHandler* handler) {
    return StoreHandler(m_beginHandlers, tag, handler);
}

bool CSkinParser::RegisterEndElementHandler(const char* tag, EndHandler* handler) {
    return StoreHandler(m_endHandlers, tag, handler);
}

void CSkinParser::ResetElementHandlers() {
    m_beginHandlers.clear();
    m_endHandlers.clear();
    // Clearing dropped the reader's own directives along with the registered handlers, so they are
    // put back.
    RegisterDirectives();
}

void CSkinParser::SetRootElement(const char* tag) {
    m_rootElement = tag;
}

// Returns a context that the caller owns. The flags choose what is copied, but the budget is
// handed on in every case, so a reader started from the copy spends from the same load.
CSkinParser::CParserContext* CSkinParser::CreateContextCopy(int flags) const {
    auto* copy = new CParserContext(m_log);
    copy->budget = m_context.budget;
    if (flags & kCopyFileAndDirectory) {
        copy->currentFile = m_context.currentFile;
        copy->currentDirectory = m_context.currentDirectory;
    }
    if (flags & kCopyVariables)
        copy->variables = m_context.variables;
    if (flags & kCopyTemplates)
        copy->templates.CopyTemplates(m_context.templates);
    if (flags & kCopyDefines)
        copy->defines.CopyDefinitions(m_context.defines);
    return copy;
}

// Variables are replaced as a whole, while definitions are merged and a tag already defined here
// keeps its own. PrepareParse clears neither, so a context set before it serves the coming parse.
// EndParse clears both, so another parse needs its context set again.
void CSkinParser::SetContext(const CParserContext& context) {
    m_context.budget = context.budget;
    m_context.currentFile = context.currentFile;
    m_context.currentDirectory = context.currentDirectory;
    m_context.variables = context.variables;
    m_context.defines.CopyDefinitions(context.defines);
    m_context.templates.CopyTemplates(context.templates);
}

void CSkinParser::SetVariable(const char* name, const char* value) {
    m_context.variables.SetAttribute(name, value);
}

void CSkinParser::ExpandText(const char* text, char*& out) const {
    Core::CCharString expanded(text);
    // The instances of the innermost instantiation, oldest first, down to its marker.
    std::size_t first = m_activeInstances.size();
    // A null entry marks where an instantiation begins. With the stack null, A, null, B the walk
    // steps over B, stops at the second null and leaves first at 3, so only B's parameters are
    // applied.
    while (first > 0 && m_activeInstances[first - 1])
        --first;
    for (std::size_t i = first; i < m_activeInstances.size(); ++i) {
        char* withParameters = nullptr;
        m_activeInstances[i]->ExpandParameters(expanded, withParameters);
        expanded.Attach(withParameters);
    }
    // Substitution may add up to a value's limit to the text as written, no more.
    const std::size_t maxLength = std::strlen(text) + ReaderLimits::kMaxValueChars;
    std::string withVariables;
    if (m_context.variables.ExpandVariables(expanded, withVariables, '$', maxLength))
        expanded = withVariables.c_str();
    // Tested after both steps, so growth through parameters counts as well as growth through
    // variables. A text of 10 characters may reach 65546; one more and the whole result is
    // emptied, not cut short.
    if (static_cast<std::size_t>(expanded.GetLength()) > maxLength) {
        Core::CCharString message;
        message.Format("text grows by more than %u characters through substitution, not used",
                       ReaderLimits::kMaxValueChars);
        LogAtLine(0, message);
        expanded.Clear();
    }
    out = expanded.Duplicate();
}

void CSkinParser::BeginContentRecording(void* owner, RecordingDiscarded onDiscarded) {
    // A second request while a recording runs is ignored: the first owner and its callback stay in
    // place.
    if (m_recorder)
        return;
    // The content is recorded as the body of one made-up template, whose id EndContentRecording
    // uses to take it out again. The recorder has empty directive names and no log.
    m_recorder = std::make_unique<CTemplateParser>("", "", nullptr);
    Containers::CNamedAttributes id;
    id.SetAttribute("id", "RecordedContent");
    m_recorder->BeginTemplate(id);
    m_recordingOwner = owner;
    m_recordingDiscarded = onDiscarded;
    m_recordingDepth = 0;
}

IParsedTemplate* CSkinParser::EndContentRecording(void*& owner) {
    owner = nullptr;
    if (!m_recorder)
        return nullptr;
    m_recorder->EndTemplate();
    // Has to happen before the recorder is destroyed, because the map belongs to it. The caller
    // owns the returned template.
    IParsedTemplate* recorded = m_recorder->GetTemplatesMap().RemoveTemplate("RecordedContent");
    m_recorder.reset();
    owner = std::exchange(m_recordingOwner, nullptr);
    m_recordingDiscarded = nullptr;
    m_recordingDepth = 0;
    return recorded;
}

bool CSkinParser::StartElement(const char* tag,
                               const Containers::IConstNamedAttributes& attributes) {
    return Start(tag, attributes, nullptr);
}

bool CSkinParser::StartEditableElement(const char* tag, Containers::INamedAttributes& attributes) {
    return Start(tag, attributes, &attributes);
}

bool CSkinParser::Start(const char* tag, const Containers::IConstNamedAttributes& attributes,
                        Containers::INamedAttributes* editable) {
    const bool result = DispatchStart(tag, attributes, editable);
    // One failure marks the whole parse as failed, and later successes do not clear it. The
    // dispatch has already run, so elements after a failure are still processed.
    m_success = m_success && result;
    return result;
}

bool CSkinParser::DispatchStart(const char* tag,
                                const Containers::IConstNamedAttributes& attributes,
                                Containers::INamedAttributes* editable) {
    // Counting comes first, so an element taken into a recording is charged when it is recorded
    // and again each time a replay brings it back here.
    if (m_stopped || !CountElement())
        return false;
    // Elements going into a REPEAT's or a TEMPLATE's recording nest there, and are replayed at
    // that depth: they count like those read.
    int depth = m_depth;
    if (m_repeatRecording)
        depth += m_repeatRecorder.GetOpenElementsCount();
    if (m_insideTemplate)
        depth += m_context.templates.GetOpenElementsCount();
    // With 250 elements open and 6 more in a REPEAT recording the sum is 256, and the parse stops;
    // at 255 the element would still be taken.
    if (depth >= ReaderLimits::kMaxElementDepth) {
        StopParse("elements nested too deep");
        return false;
    }
    if (m_repeatRecording || m_insideTemplate) {
        // Recorded as they are: what a replay's parameters made of the values still counts.
        const CSubstitution made = SubstitutedSoFar(editable);
        if (!CheckSubstitution(made.chars, made.overlong))
            return false;
    }
    if (m_repeatRecording) {
        // Recorded with its "$name$" texts as they are, since each replay has to substitute the
        // values current at that time. Neither m_depth nor m_starts changes, because DispatchEnd
        // sends the matching end to the recorder as well.
        m_repeatRecorder.BeginElement(tag, attributes);
        return true;
    }
    if (m_insideDefine) {
        ++m_depth;
        // Pushed before the checks below, so that the end of a refused element still finds its own
        // record and does not pop its parent's.
        PushStart(EStart::kConsumed);
        if (m_beginHandlers.find(std::string_view(tag)) != m_beginHandlers.end()) {
            Core::CCharString message(tag);
            message.Append(": you cannot redefine reserved elements. Please choose another name "
                           "for your definition");
            LogError(0, message);
            return false;
        }
        const CSubstitutedAttributes substituted(attributes, editable, m_context.variables);
        if (!CheckSubstitution(substituted.GetChars(), substituted.IsOverlong()))
            return false;
        m_context.defines.Define(tag, substituted.Get());
        return true;
    }
    if (m_insideTemplate) {
        m_context.templates.BeginElement(tag, attributes);
        return true;
    }
    if (m_insideUndefine) {
        ++m_depth;
        PushStart(EStart::kConsumed);
        m_context.defines.Undefine(tag);
        return true;
    }
    if (!m_rootElement.IsEmpty() && !CheckRoot(tag, attributes)) {
        PushStart(EStart::kRefused);
        return false;
    }
    // A defined tag takes its definition's missing attributes, into a copy unless they may be
    // edited in place. Definitions never form a cycle, so following base types always ends.
    std::unique_ptr<Containers::CNamedAttributes> copy;
    // The copy is made only for a defined tag, as ResolveDefinedElement writes into the set it is
    // given. It lives in this frame and so outlasts the handlers that StartDefined runs.
    if (!editable && m_context.defines.GetBaseType(tag)) {
        copy = std::make_unique<Containers::CNamedAttributes>(attributes);
        editable = copy.get();
    }
    if (editable)
        if (const char* resolved = m_context.defines.ResolveDefinedElement(tag, *editable))
            return StartDefined(resolved, *editable);
    return DispatchResolved(tag, attributes, editable);
}

// The chain of base types is followed in a loop, not by recursion: its length is bounded, but
// each link would otherwise hold a frame of the dispatch while the element's handler runs.
bool CSkinParser::StartDefined(const char* resolved, Containers::INamedAttributes& attributes) {
    // The link reached so far, copied: a handler may change the definitions it came from.
    std::string link;
    int links = 0;
    bool result = true;
    for (; resolved; resolved = m_context.defines.ResolveDefinedElement(link.c_str(), attributes)) {
        link.assign(resolved);
        // Needed although CheckDefinition has the same limit: defining A as B, then B as C, and so
        // on passes that check each time, because each new tag has nothing stored below it, while
        // the chain from A keeps growing.
        if (++links > ReaderLimits::kMaxDefinedChain) {
            Core::CCharString reason;
            reason.Format("defined elements chained through more than %d definitions",
                          ReaderLimits::kMaxDefinedChain);
            StopParse(reason);
            return false;
        }
        // Each link costs an element of its own on top of the one DispatchStart counted: A as B as
        // C is charged three times.
        if (!CountElement())
            return false;
        if (!m_rootElement.IsEmpty() && !CheckRoot(link.c_str(), attributes)) {
            PushStart(EStart::kRefused);
            result = false;
            break;
        }
    }
    if (result)
        result = DispatchResolved(link.c_str(), attributes, &attributes);
    // The failure is recorded here because this method returns true even when a link was refused
    // or the handler failed.
    m_success = m_success && result;
    // The end undoes the start as the tag the chain ended at.
    PushStart(EStart::kDefined);
    // This record lies directly above the one left for the final tag. DispatchEnd takes both and
    // ends the element under the name kept here, whatever tag the document's end carries.
    m_starts.back().baseType = std::move(link);
    return true;
}

bool CSkinParser::DispatchResolved(const char* tag,
                                   const Containers::IConstNamedAttributes& attributes,
                                   Containers::INamedAttributes* editable) {
    const CSubstitutedAttributes substituted(attributes, editable, m_context.variables);
    if (!CheckSubstitution(substituted.GetChars(), substituted.IsOverlong()))
        return false;
    // Templates come before the recorder and the handlers. A template thus hides a handler of the
    // same tag, and a template used during content recording is replayed, so that its elements are
    // recorded and not the call.
    if (IParsedTemplate* parsedTemplate = m_context.templates.GetTemplatesMap().GetTemplate(tag))
        return StartTemplate(tag, *parsedTemplate, substituted.Get());
    if (m_recorder && m_recordingDepth >= 0) {
        ++m_recordingDepth;
        ++m_depth;
        m_recorder->BeginElement(tag, substituted.Get());
        PushStart(EStart::kRecorded);
        return true;
    }
    ++m_depth;
    bool handled = false;
    const bool result = CallBeginElementHandler(tag, substituted.Get(), handled);
    PushStart(EStart::kHandled);
    return result;
}

bool CSkinParser::CheckSubstitution(long long chars, bool overlong) {
    if (overlong) {
        Core::CCharString reason;
        reason.Format("a value grows past %u characters through substitution",
                      ReaderLimits::kMaxValueChars);
        StopParse(reason);
        return false;
    }
    // Values that no substitution touched cost nothing, so the usual element skips the count.
    return chars == 0 || CountSubstitutedCharacters(chars);
}

bool CSkinParser::CheckRoot(const char* tag, const Containers::IConstNamedAttributes& attributes) {
    const bool isRoot = m_rootElement == tag;
    Core::CCharString message("Invalid file: ");
    if (m_rootSeen) {
        if (!isRoot)
            return true;
        message.Append("'");
        message.Append(m_rootElement);
        message.Append("' is reserved for root element");
        LogError(0, message);
        return false;
    }
    // Set even when the element turns out to be the wrong one, so a document with a wrong root
    // gets one error and not another for each element that follows.
    m_rootSeen = true;
    if (!isRoot) {
        message.Append("root element must be '");
        message.Append(m_rootElement);
        message.Append("'");
        LogError(0, message);
        return false;
    }
    // Runs once in a parse, before the root's own handler and before any of its children, so the
    // script functions are there for the VARIABLE elements inside. The attributes have not had
    // variables substituted yet.
    RunBuildTimeScriptInclude(attributes);
    return true;
}

bool CSkinParser::StartTemplate(const char* tag, IParsedTemplate& parsedTemplate,
                                const Containers::IConstNamedAttributes& attributes) {
    // With 128 instances of this template alive, the next use is refused. The record pushed
    // without an instance makes the matching end do nothing.
    if (parsedTemplate.GetInstancesCount() >= kMaxLiveInstances) {
        Core::CCharString message("Recursion detected: '");
        message.Append(tag);
        message.Append(" has been recursively instantiated more than 128 times.");
        LogError(1, message);
        PushStart(EStart::kTemplate);
        return false;
    }
    ++m_depth;
    IParsedTemplateInstance* instance = parsedTemplate.CreateInstance(attributes, *this);
    // The marker keeps ExpandText from reaching the parameters of an enclosing template.
    // FinishInstance removes the marker and the instance together, so they must be pushed as a
    // pair.
    m_activeInstances.push_back(nullptr);
    m_activeInstances.push_back(instance);
    if (instance->Continue()) {
        FinishInstance(instance);
        instance = nullptr;
    }
    // Takes back only the level added for the replay. For a use at depth 3 the replay runs at 4; a
    // PANEL left open at the placeholder makes it 5, and this leaves 4 for the caller's inner
    // markup. When the replay resumes and ends PANEL, the depth is 3 again.
    --m_depth;
    PopLocalVariables();
    // Pushed after the replay, so it lies above the records of elements still open at the
    // placeholder. The end of the use pops it first, and the resumed replay then finds those
    // records in the right order.
    PushStart(EStart::kTemplate, instance);
    return true;
}

// Deletes the instance in either case. Entries that do not match are left on the stack for
// EndParse to clear.
void CSkinParser::FinishInstance(IParsedTemplateInstance* instance) {
    // The instance and its marker are on top unless a parse stopped inside it.
    if (m_activeInstances.size() >= 2 && m_activeInstances.back() == instance)
        m_activeInstances.resize(m_activeInstances.size() - 2);
    delete instance;
}

void CSkinParser::PushStart(EStart kind, IParsedTemplateInstance* instance) {
    m_starts.push_back(CStartRecord{kind, instance, {}});
}

void CSkinParser::UnwindStarts(std::size_t size) {
    // Goes from the newest record to the oldest, so nested instances are deleted before those
    // around them. No end handler runs and m_depth is left alone.
    while (m_starts.size() > size) {
        IParsedTemplateInstance* instance = m_starts.back().instance;
        m_starts.pop_back();
        if (instance)
            FinishInstance(instance);
    }
}

bool CSkinParser::EndElement(const char* tag) {
    const bool result = DispatchEnd(tag);
    m_success = m_success && result;
    return result;
}

bool CSkinParser::DispatchEnd(const char* tag) {
    // A stopped parse unwinds its open elements without running their end handlers.
    if (m_stopped)
        return true;
    // Tells whether an end belongs inside a recording. It does not when the recorder reports
    // exactly one open element, or when the tag is the directive itself at nesting depth 0; such
    // an end falls through to the record stack and closes the directive. The end of a REPEAT
    // nested in the recorded one has a depth above 0 and is recorded.
    const auto recordedEnd = [tag](CTemplateParser& recorder, const char* directive) {
        return recorder.GetOpenElementsCount() != 1 &&
               (std::strcmp(tag, directive) != 0 || recorder.GetNestingDepth() > 0);
    };
    if (m_repeatRecording && recordedEnd(m_repeatRecorder, "REPEAT")) {
        m_repeatRecorder.EndElement(tag);
        return true;
    }
    if (m_insideTemplate && recordedEnd(m_context.templates, "TEMPLATE")) {
        m_context.templates.EndElement(tag);
        return true;
    }
    // An end without a start (nothing open) has nothing to undo.
    if (m_starts.empty())
        return true;
    // The record leaves the stack before it is acted on: ending a template resumes its replay,
    // whose ends come back into DispatchEnd and must find their own records on top.
    CStartRecord start = std::move(m_starts.back());
    m_starts.pop_back();
    if (start.kind != EStart::kDefined)
        return EndRecord(start, tag);
    // A defined tag ends as the tag its chain reached (its record sits above that tag's own).
    std::string resolved;
    while (start.kind == EStart::kDefined) {
        resolved = std::move(start.baseType);
        if (m_starts.empty())
            return true;
        start = std::move(m_starts.back());
        m_starts.pop_back();
    }
    // EndRecord stands on the left so that it runs even after an earlier failure; swapped, the &&
    // would skip the end handler and leave m_depth too high.
    m_success = EndRecord(start, resolved.c_str()) && m_success;
    return true;
}

bool CSkinParser::EndRecord(CStartRecord& start, const char* tag) {
    switch (start.kind) {
    case EStart::kDefined:
        return true;
    case EStart::kTemplate:
        // A null instance means that the template was replayed to its end at the start, or was
        // refused, and nothing is left to emit.
        if (start.instance) {
            start.instance->Continue();
            FinishInstance(start.instance);
        }
        return true;
    case EStart::kRecorded:
        --m_depth;
        // The recording may have been ended while this element was open. The depth is then still
        // undone, but there is no recorder to pass the end to.
        if (m_recorder) {
            --m_recordingDepth;
            m_recorder->EndElement(tag);
        }
        return true;
    case EStart::kRefused:
        return true;
    case EStart::kConsumed:
        --m_depth;
        PopLocalVariables();
        return true;
    case EStart::kHandled:
        break;
    }
    bool handled = false;
    // The end handler runs before the depth drops, so it still sees the variables local to the
    // element's content.
    const bool result = CallEndElementHandler(tag, handled);
    --m_depth;
    PopLocalVariables();
    return result;
}

bool CSkinParser::WantsCharacterData() const {
    return !m_stopped &&
           (m_keepsCharacterData || m_repeatRecording || m_insideTemplate || m_recorder != nullptr);
}

bool CSkinParser::CharacterData(const char* text) {
    // Text is counted before its destination is chosen, so text dropped inside a definition uses
    // up the limit too. The tests that follow keep the order of DispatchStart, so text lands in
    // the same recording as the elements around it.
    if (m_stopped || !text || !CountCharacters(text))
        return true;
    if (m_repeatRecording) {
        m_repeatRecorder.AddText(text);
        return true;
    }
    if (m_insideDefine || m_insideUndefine)
        return true;
    if (m_insideTemplate) {
        m_context.templates.AddText(text);
        return true;
    }
    if (m_recorder) {
        m_recorder->AddText(text);
        return true;
    }
    return CallCharacterData(text);
}

bool CSkinParser::CallBeginElementHandler(const char* tag,
                                          const Containers::IConstNamedAttributes& attributes,
                                          bool& handled) {
    handled = false;
    const auto found = m_beginHandlers.find(std::string_view(tag));
    if (found != m_beginHandlers.end()) {
        handled = true;
        // What the handler's messages name: the element, and its id when it has one.
        m_messagePrefix.assign(tag);
        // For a BUTTON with id ok the prefix becomes BUTTON 'ok'. The end handler's prefix is the
        // tag alone, as an end carries no attributes.
        if (const char* id = attributes.GetAttribute("id"); id && *id)
            m_messagePrefix.append(" '").append(id).append("'");
        return found->second->Execute(attributes);
    }
    // An unknown tag is not a failure: the result stays true, the element gets its record, and its
    // children are dispatched as usual.
    if (m_reportUnknownTags) {
        Core::CCharString message("Skipping '");
        message.Append(tag);
        message.Append("': unknown tag");
        m_log->LogMessage(2, message, 0);
    }
    return true;
}

bool CSkinParser::CallEndElementHandler(const char* tag, bool& handled) {
    handled = false;
    const auto found = m_endHandlers.find(std::string_view(tag));
    if (found == m_endHandlers.end())
        return true;
    handled = true;
    m_messagePrefix.assign(tag);
    return found->second->Execute();
}

void CSkinParser::PopLocalVariables() {
    // Stops at the first entry that stays, which relies on the list being in order of rising
    // depth. With m_depth at 2, entries of depth 3 are removed and those of depth 2 remain.
    while (!m_localVariables.empty() && m_depth < m_localVariables.back().first) {
        m_context.variables.RemoveAttribute(m_localVariables.back().second);
        m_localVariables.pop_back();
    }
}

void CSkinParser::ClearRepeatState() {
    m_repeatRecorder.Clear();
    m_repeatCount = 0;
    m_repeatStart = 0;
    m_repeatIndexList.Clear();
    m_repeatIndexName.Clear();
    m_repeatRecording = false;
}

void CSkinParser::PrepareParse() {
    // Resets the per-parse flags and counters but not m_starts or m_activeInstances, which are
    // expected to be empty: each parse has to be closed with EndParse before the next one is
    // prepared.
    ClearRepeatState();
    m_includedOnce.clear();
    m_rootSeen = false;
    m_insideDefine = m_insideUndefine = m_insideTemplate = false;
    m_depth = 0;
    m_success = true;
    m_stopped = false;
    m_dispatchedElements = 0;
    m_dispatchedCharacters = 0;
    m_readBytes = 0;
    m_substitutedCharacters = 0;
    m_defaultedCharacters = 0;
    m_documents.clear();
    SetBuiltInVariables();
    // Starting the engine anew for each parse keeps the script functions of one document out of
    // the next.
    if (m_scriptEngine)
        m_scriptEngine->Init(m_log, true, true);
}

void CSkinParser::EndParse() {
    // A parse that stopped early leaves open elements, template instances and a recording.
    UnwindStarts(0);
    // Unwinding frees the instances, but a stopped parse can leave their entries and markers
    // behind; these would point at deleted objects.
    m_activeInstances.clear();
    if (m_recorder) {
        void* owner = nullptr;
        // Saved first because EndContentRecording resets the callback. The owner is told only
        // after the recorded content has been deleted, so it must not expect to receive it.
        const RecordingDiscarded discarded = m_recordingDiscarded;
        delete EndContentRecording(owner);
        if (discarded)
            discarded(owner);
    }
    m_context.defines.Clear();
    // The next parse (the build pass after a pre-parse) mostly reads the same definitions.
    m_context.templates.RetireTemplates();
    ClearRepeatState();
    m_context.variables.Clear();
    m_localVariables.clear();
    m_includedOnce.clear();
    m_rootSeen = false;
    m_insideDefine = m_insideUndefine = m_insideTemplate = false;
    m_context.currentDirectory.Clear();
    // m_success is deliberately absent from these resets: it still holds the outcome after this
    // call, until PrepareParse sets it to true.
    m_depth = 0;
    m_stopped = false;
    m_dispatchedElements = 0;
    m_documents.clear();
    if (m_scriptEngine)
        m_scriptEngine->Shutdown();
}

void CSkinParser::LogError(int type, const char* text) const {
    m_log->LogMessage(type, text, 0);
}

} // namespace Tovik::AppEngine
