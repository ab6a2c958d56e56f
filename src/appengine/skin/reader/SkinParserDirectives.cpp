// The preprocessing directives every reader understands: inclusion, definitions, templates,
// variables and repetition, and the variables the reader defines itself.

#include "appengine/skin/reader/ReaderLimits.h"
#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skin/reader/TemplateNode.h"
#include "audio/dsp/HostGlue.h"
#include "audio/dsp/IntToString.h"
#include "core/files/Path.h"
#include "core/files/SpecialFolders.h"
#include "core/log/MessageLog.h"
#include "core/text/NumberToString.h"
#include "core/text/StringTokenizer.h"
#include "math/formula/FormulaBuilder.h"
#include "math/functions/Function.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

namespace {

// The directive tags and the attribute names the directives read.
namespace Names {
constexpr const char* kInclude = "INCLUDE";
constexpr const char* kIncludeOnce = "INCLUDE_ONCE";
constexpr const char* kDefine = "DEFINE";
constexpr const char* kUndefine = "UNDEFINE";
constexpr const char* kTemplate = "TEMPLATE";
constexpr const char* kTemplateUnload = "TEMPLATE_UNLOAD";
constexpr const char* kVariable = "VARIABLE";
constexpr const char* kLocalVariable = "LOCAL_VARIABLE";
constexpr const char* kRepeat = "REPEAT";
constexpr const char* kId = "id";
constexpr const char* kValue = "value";
constexpr const char* kIndexName = "index_name";
constexpr const char* kFormula = "formula";
constexpr const char* kScript = "script";
constexpr const char* kOverride = "override";
} // namespace Names

// OnRepeatBegin records the body under this id and OnRepeatEnd takes it out by the same id, so the
// two must agree.
constexpr const char* kRepeatTemplateId = "RepeatTemplate";

// What a script engine reports while it evaluates one variable, kept until the reader can say
// which variable and which line it belongs to.
class CScriptMessages : public Core::IMessageLog {
public:
    void LogMessage(int type, const char* text, unsigned) override {
        // The text is copied into a string, so it stays readable after the engine's call has
        // returned. A null text is kept as an empty message, which still counts as one when the
        // reader asks whether the engine said anything.
        messages.emplace_back(type, text ? text : "");
    }
    std::vector<std::pair<int, std::string>> messages;
};

// A number as a variable's text: whole numbers an int holds in decimal, anything else (fractions,
// values beyond int, infinities, NaN) in general notation, never through a truncating cast.
void FormatNumber(double value, Core::CCharString& text) {
    // The range is tested before the cast, which would be undefined for a double outside int. A
    // value of 4.0 becomes "4", while 0.5 and 3000000000 go to the general notation below.
    if (std::isfinite(value) && value >= INT_MIN && value <= INT_MAX &&
        value == std::trunc(value)) {
        Audio::DSP::IntToString(static_cast<int>(value), text);
        return;
    }
    Core::ToString<double>(value, text);
}

// A REPEAT index: start + i in 64 bits, so that no int overflows.
void FormatIndex(long long value, Core::CCharString& text) {
    // The way through double loses nothing: start and i are both ints, so their sum stays within
    // 2^32 in size, far below the 2^53 up to which a double holds whole numbers exactly.
    FormatNumber(static_cast<double>(value), text);
}

} // namespace

// The command carries this parser along with the method, so a directive's handler works on the
// parser's own state and its bool becomes the handler's result.
void CSkinParser::RegisterBeginElementMethod(const char* tag, DirectiveBegin method) {
    RegisterBeginElementHandler(
        tag,
        new Core::TArgReturnCommand<CSkinParser, bool, const Containers::IConstNamedAttributes&>(
            this, method));
}

void CSkinParser::RegisterEndElementMethod(const char* tag, DirectiveEnd method) {
    RegisterEndElementHandler(tag, new Core::TReturnCommand<CSkinParser, bool>(this, method));
}

// Each tag gets a begin and an end handler. Tags whose work is done at their begin share
// OnDirectiveEnd, which just succeeds; the others have state to close at their end: a flag, a
// template or a recorded body.
void CSkinParser::RegisterDirectives() {
    using namespace Names;
    RegisterBeginElementMethod(kInclude, &CSkinParser::OnIncludeBegin);
    RegisterEndElementMethod(kInclude, &CSkinParser::OnDirectiveEnd);
    RegisterBeginElementMethod(kIncludeOnce, &CSkinParser::OnIncludeOnceBegin);
    RegisterEndElementMethod(kIncludeOnce, &CSkinParser::OnDirectiveEnd);
    RegisterBeginElementMethod(kDefine, &CSkinParser::OnDefineBegin);
    RegisterEndElementMethod(kDefine, &CSkinParser::OnDefineEnd);
    RegisterBeginElementMethod(kUndefine, &CSkinParser::OnUndefineBegin);
    RegisterEndElementMethod(kUndefine, &CSkinParser::OnUndefineEnd);
    RegisterBeginElementMethod(kTemplate, &CSkinParser::OnTemplateBegin);
    RegisterEndElementMethod(kTemplate, &CSkinParser::OnTemplateEnd);
    RegisterBeginElementMethod(kTemplateUnload, &CSkinParser::OnTemplateUnloadBegin);
    RegisterEndElementMethod(kTemplateUnload, &CSkinParser::OnDirectiveEnd);
    RegisterBeginElementMethod(kVariable, &CSkinParser::OnVariableBegin);
    RegisterEndElementMethod(kVariable, &CSkinParser::OnDirectiveEnd);
    RegisterBeginElementMethod(kLocalVariable, &CSkinParser::OnLocalVariableBegin);
    RegisterEndElementMethod(kLocalVariable, &CSkinParser::OnDirectiveEnd);
    RegisterBeginElementMethod(kRepeat, &CSkinParser::OnRepeatBegin);
    RegisterEndElementMethod(kRepeat, &CSkinParser::OnRepeatEnd);
}

bool CSkinParser::OnDirectiveEnd() {
    return true;
}

bool CSkinParser::OnIncludeBegin(const Containers::IConstNamedAttributes& attributes) {
    // Inline content wins: when it is present, neither file nor ignore_missing is looked at.
    if (const char* content = attributes.GetAttribute("content"))
        return ParseTextContent(content);
    const std::unique_ptr<char[]> path(
        Audio::DSP::GetPathAttribute(attributes, "file", m_context.currentDirectory));
    // Without a file attribute the path is empty. FileExists says no to that, so
    // ignore_missing="true" also passes over an INCLUDE that names nothing.
    return IncludeFile(path ? path.get() : "", attributes);
}

// The path is entered before the file is read, so a file that reaches itself again through
// INCLUDE_ONCE is skipped instead of recursing. It stays entered when reading fails or the file is
// missing. Plain INCLUDE enters nothing, so a file it has read is still read by the first
// INCLUDE_ONCE.
bool CSkinParser::OnIncludeOnceBegin(const Containers::IConstNamedAttributes& attributes) {
    const std::unique_ptr<char[]> path(
        Audio::DSP::GetPathAttribute(attributes, "file", m_context.currentDirectory));
    const char* file = path ? path.get() : "";
    // Byte-wise: names differing in letter case are different files here.
    if (!m_includedOnce.insert(file).second)
        return true;
    return IncludeFile(file, attributes);
}

bool CSkinParser::IncludeFile(const char* path,
                              const Containers::IConstNamedAttributes& attributes) {
    const char* ignoreMissing = attributes.GetAttribute("ignore_missing");
    // Only the exact text "true" counts, not "1" as for the override of VARIABLE. The file system
    // is asked only when the attribute is set, and other missing files are left to
    // ParseFileContent.
    if (ignoreMissing && std::strcmp(ignoreMissing, "true") == 0 && !FileExists(path))
        return true;
    return ParseFileContent(path);
}

bool CSkinParser::OnDefineBegin(const Containers::IConstNamedAttributes&) {
    m_insideDefine = true;
    return true;
}

bool CSkinParser::OnDefineEnd() {
    m_insideDefine = false;
    return true;
}

bool CSkinParser::OnUndefineBegin(const Containers::IConstNamedAttributes&) {
    m_insideUndefine = true;
    return true;
}

bool CSkinParser::OnUndefineEnd() {
    m_insideUndefine = false;
    return true;
}

bool CSkinParser::OnTemplateBegin(const Containers::IConstNamedAttributes& attributes) {
    // The flag is raised even when BeginTemplate fails; OnTemplateEnd is what lowers it.
    m_insideTemplate = true;
    return m_context.templates.BeginTemplate(attributes);
}

bool CSkinParser::OnTemplateEnd() {
    // The template is closed while the flag is still up, and the result is held back so that the
    // flag comes down after a failure too.
    const bool result = m_context.templates.EndTemplate();
    m_insideTemplate = false;
    return result;
}

bool CSkinParser::OnTemplateUnloadBegin(const Containers::IConstNamedAttributes& attributes) {
    const char* id = attributes.GetAttribute("template_id");
    // Neither a missing id nor an unknown template is an error: there is nothing to unload and
    // reading goes on.
    if (!id || !*id)
        return true;
    IParsedTemplatesMap& templates = m_context.templates.GetTemplatesMap();
    IParsedTemplate* parsedTemplate = templates.GetTemplate(id);
    if (!parsedTemplate)
        return true;
    // Any live instance keeps the template: deleting it would pull the markup from under it.
    if (parsedTemplate->GetInstancesCount() > 0) {
        Core::CCharString message;
        message.Format("Line %d:'", GetCurrentLine());
        message.Append(id);
        message.Append(": TEMPLATE_UNLOAD directive ignored. Cannot undefine a template from "
                       "within itself.");
        LogError(1, message);
        return true;
    }
    // RemoveTemplate takes the template out of the map and hands it over, so this delete is what
    // frees it. The order keeps the map from holding a pointer to a deleted template.
    delete templates.RemoveTemplate(id);
    return true;
}

// The value comes from script, else formula, else value; the first one present decides, and its
// failure does not fall back to the next. Each failure returns before SetAttribute, so the
// variable keeps what it had.
bool CSkinParser::OnVariableBegin(const Containers::IConstNamedAttributes& attributes) {
    using namespace Names;
    const char* id = attributes.GetAttribute(kId);
    if (!id || !*id) {
        LogError(0, "mandatory id for VARIABLE attribute empty or missing");
        return false;
    }
    const char* overrideFlag = attributes.GetAttribute(kOverride);
    // The override flag only silences the warning. An existing value is replaced with or without
    // it.
    const bool quiet = overrideFlag && (std::strcmp(overrideFlag, "true") == 0 ||
                                        std::strcmp(overrideFlag, "1") == 0);
    if (m_context.variables.GetAttribute(id) && !quiet) {
        Core::CCharString message(id);
        message.Append(" variable already in use. New definition will overwrite previous one.");
        LogError(1, message);
    }
    if (const char* script = attributes.GetAttribute(kScript)) {
        // Without an engine the variable is refused, even when a formula or value attribute stands
        // beside the script.
        if (!m_scriptEngine) {
            Core::CCharString message;
            message.Format("Line %d: %s: no build-time script engine for the script of the "
                           "variable (",
                           GetCurrentLine(), id);
            message.Append(GetDocumentName());
            message.Append(")");
            LogError(0, message);
            return false;
        }
        char* text = nullptr;
        CScriptMessages engineMessages;
        const bool evaluated = m_scriptEngine->EvaluateToString(script, text, &engineMessages);
        // The engine allocates the text and the reader frees it with delete[]. Taking it over
        // right after the call covers each return below, the failing ones included.
        const std::unique_ptr<char[]> owned(text);
        const std::string prefix = std::string(id) + ": the variable's script: ";
        // The engine's messages are passed on after a success as well, each with its own type, and
        // the prefix tells which variable they belong to.
        for (const auto& [type, message] : engineMessages.messages)
            LogAtLine(type, (prefix + message).c_str());
        // An engine that fails without a message would otherwise leave the failed variable without
        // a trace in the log.
        if (!evaluated && engineMessages.messages.empty())
            LogAtLine(0, (prefix + "no value, the variable keeps its own").c_str());
        // A success may come with a null text. CheckVariableLength lets null through, and the
        // variable then becomes empty.
        if (!evaluated || !CheckVariableLength(id, text))
            return false;
        m_context.variables.SetAttribute(id, text ? text : "");
        return true;
    }
    const char* formula = attributes.GetAttribute(kFormula);
    if (!formula) {
        const char* value = attributes.GetAttribute(kValue);
        if (!CheckVariableLength(id, value))
            return false;
        m_context.variables.SetAttribute(id, value);
        return true;
    }
    const std::unique_ptr<Math::IConstant> constant(Math::CreateConstantFromFormula(formula));
    if (!constant) {
        Core::CCharString message(id);
        message.Append(":'");
        message.Append(formula);
        message.Append("' is an invalid formula.");
        LogError(0, message);
        return false;
    }
    Core::CCharString text;
    // The result is stored as text, so a formula worth 4.0 is kept as "4" and can be part of a
    // name or be read as an int again. No length check is needed for a single formatted number.
    FormatNumber(constant->GetValue(), text);
    m_context.variables.SetAttribute(id, text);
    return true;
}

bool CSkinParser::CheckVariableLength(const char* id, const char* value) const {
    // Null passes as having no length. The length is counted in chars, not letters, so a letter
    // that takes several bytes counts several times; a value exactly at the limit is accepted.
    if (!value || std::strlen(value) <= ReaderLimits::kMaxValueChars)
        return true;
    Core::CCharString message;
    message.Format("%s: the value of the variable is longer than %u characters, refused", id,
                   ReaderLimits::kMaxValueChars);
    LogAtLine(0, message);
    return false;
}

bool CSkinParser::OnLocalVariableBegin(const Containers::IConstNamedAttributes& attributes) {
    const char* id = attributes.GetAttribute(Names::kId);
    const Core::CCharString name(id ? id : "");
    // This has to be asked before OnVariableBegin, which sets the value and would make the answer
    // yes for new variables too.
    const bool hadValue = !name.IsEmpty() && m_context.variables.GetAttribute(name);
    const bool result = OnVariableBegin(attributes);
    // Only a variable that had no value before is noted as local. One that already existed is
    // overwritten but not noted, so it is not removed with the locals.
    if (!hadValue && !name.IsEmpty())
        m_localVariables.emplace_back(m_depth - 1, name);
    return result;
}

bool CSkinParser::OnRepeatBegin(const Containers::IConstNamedAttributes& attributes) {
    // Errors are collected in result instead of returning at once. The recording below has to
    // start in any case, because OnRepeatEnd closes it and expects a body.
    bool result = true;
    if (!GetIntAttributeOrFormula(attributes, "count", m_repeatCount)) {
        // GetIntAttributeOrFormula may leave a partly read number behind when it fails, so count
        // is set to 0, which makes no copies unless index_list supplies values.
        m_repeatCount = 0;
        result = false;
    }
    if (!GetIntAttributeOrFormula(attributes, "start", m_repeatStart)) {
        m_repeatStart = 0;
        result = false;
    }
    // A count equal to the limit is allowed. A larger one is refused as a whole rather than cut
    // down to the limit, since a shortened series would look like a valid result.
    if (m_repeatCount > ReaderLimits::kMaxRepeatCount) {
        Core::CCharString message;
        message.Format("Line %d: REPEAT count %d is above the limit of %d (", GetCurrentLine(),
                       m_repeatCount, ReaderLimits::kMaxRepeatCount);
        message.Append(GetDocumentName());
        message.Append(")");
        LogError(0, message);
        m_repeatCount = 0;
        result = false;
    }
    const char* indexList = attributes.GetAttribute("index_list");
    // The list is kept as text until the end tag, because the copies can be made only once the
    // body is recorded. OnRepeatEnd prefers a list that is not empty; count has been read and
    // checked above all the same.
    m_repeatIndexList = indexList ? indexList : "";
    if (indexList && attributes.GetAttribute("count"))
        LogError(1, "REPEAT: index_list attribute overrides count attribute");
    m_repeatRecording = true;
    Containers::CNamedAttributes id;
    id.SetAttribute(Names::kId, kRepeatTemplateId);
    // The body goes into a recorder of its own, not into m_context.templates, so it does not show
    // up among the skin's templates.
    m_repeatRecorder.BeginTemplate(id);
    const char* indexName = attributes.GetAttribute(Names::kIndexName);
    m_repeatIndexName = indexName ? indexName : "index";
    return result;
}

bool CSkinParser::OnRepeatEnd() {
    m_repeatRecorder.EndTemplate();
    m_repeatRecording = false;
    // Taking the body out of the recorder gives it to this call, and the id is free again for a
    // REPEAT inside one of the copies.
    const std::unique_ptr<IParsedTemplate> body(
        m_repeatRecorder.GetTemplatesMap().RemoveTemplate(kRepeatTemplateId));
    // The members are copied to locals because ClearRepeatState resets them, and a nested REPEAT
    // writes its own values into them while this one is still replaying.
    const int count = m_repeatCount;
    const int start = m_repeatStart;
    const Core::CCharString indexList(m_repeatIndexList);
    const Core::CCharString indexName(m_repeatIndexName);
    // The copies may hold REPEATs of their own, recorded afresh.
    ClearRepeatState();
    if (!body)
        return true;
    long long copies = count;
    // The list is walked once just to count and again below to replay: "a;b;c" counts as three
    // copies. It decides the number alone when it is not empty.
    if (!indexList.IsEmpty()) {
        copies = 0;
        Core::CStringTokenizer values(indexList, ';');
        for (values.First(); !values.IsEnd(); values.Next())
            ++copies;
    }
    // The copies are weighed before the first is made: refused work costs nothing, and the
    // elements after the REPEAT still have the budget. Each copy weighs itself and what it
    // replays; a count that stopped past what is left is a lower bound. The refused REPEAT is
    // skipped: the rest of the document reads on, as a refused collection's does.
    const auto* root = dynamic_cast<const CTemplateNode*>(body.get());
    const long long left = GetElementsLeft();
    const long long replayed = root ? CountReplayedElements(*root, left) : 0;
    const long long each = 1 + replayed;
    // Dividing avoids the product, which could overflow. With 1000 elements left and a body of 39,
    // each copy weighs 40: 30 copies give 1000 / 30 = 33, and 40 is above that, so they are
    // refused; 25 copies give exactly 40 and pass. The test for copies above 0 guards the
    // division.
    if (copies > 0 && each > left / copies) {
        // A pass that only weighs leaves the saying to the pass that spends: it refuses this
        // REPEAT too, with no more elements left than this one saw.
        if (m_weighedElementsLeft >= 0)
            return true;
        Core::CCharString message;
        message.Format("REPEAT: %lld copies of %s%lld elements would pass the %lld elements "
                       "left to the skin, refused",
                       copies, replayed > left ? "at least " : "", each, left);
        LogAtLine(1, message);
        return true;
    }
    // Copies of an empty body replay nothing: they are counted all at once.
    if (root && root->GetChildrenCount() == 0) {
        CountElements(copies);
        return true;
    }
    if (!indexList.IsEmpty()) {
        Core::CStringTokenizer values(indexList, ';');
        int sequence = 0;
        // ReplayRepeatCopy returns nothing, so m_stopped is how a limit crossed inside a copy ends
        // this loop and the one below.
        for (values.First(); !values.IsEnd() && !m_stopped; values.Next())
            ReplayRepeatCopy(*body, indexName, values.GetToken(), sequence++);
        return true;
    }
    Core::CCharString index;
    for (int i = 0; i < count && !m_stopped; ++i) {
        // With start 5 and count 3 the index runs 5, 6, 7, while the sequence number passed beside
        // it runs 0, 1, 2.
        FormatIndex(static_cast<long long>(start) + i, index);
        ReplayRepeatCopy(*body, indexName, index, i);
    }
    return true;
}

void CSkinParser::ReplayRepeatCopy(IParsedTemplate& body, const Core::CCharString& indexName,
                                   const char* index, int sequence) {
    // A copy counts as an element: nested REPEATs would otherwise loop the product of their
    // counts unchecked.
    if (!CountElement())
        return;
    Containers::CNamedAttributes parameters;
    parameters.SetAttribute(indexName, index);
    // The body sees two parameters. With the index name "i", the third copy of the list "a;b;c"
    // has i as "c" and i_seq_number as "2", so a body can number its copies whatever the list
    // holds.
    Core::CCharString sequenceName(indexName);
    sequenceName.Append("_seq_number");
    Core::CCharString sequenceText;
    Audio::DSP::IntToString(sequence, sequenceText);
    parameters.SetAttribute(sequenceName, sequenceText);
    // The copy gets a depth level of its own, so that LOCAL_VARIABLEs declared in the body are
    // noted deeper than those around the REPEAT.
    ++m_depth;
    const std::unique_ptr<IParsedTemplateInstance> instance(body.CreateInstance(parameters, *this));
    // No marker: the parameters of enclosing template instances stay visible.
    const std::size_t mark = m_activeInstances.size();
    // The list only borrows the pointer. The resize below takes it out again before the unique_ptr
    // destroys the instance at the end of this method.
    m_activeInstances.push_back(instance.get());
    instance->Continue();
    // A parse stopped inside the copy may leave paused instances above this one.
    m_activeInstances.resize(mark);
    // The depth is lowered before PopLocalVariables runs, which therefore sees the level outside
    // the copy. This happens after each copy, so the next one does not start with the locals of
    // the last.
    --m_depth;
    PopLocalVariables();
}

void CSkinParser::SetBuiltInVariables() {
    static constexpr struct {
        const char* name;
        int (*getter)(char*&);
    } kFolderVariables[] = {{"_PROGRAM_FILES_PATH_", System::GetProgramFilesFolder},
                            {"_PROGRAM_FILES_PATH_X86_", System::GetProgramFilesX86Folder},
                            {"_PROGRAM_FILES_PATH_X64_", System::GetProgramFilesX64Folder},
                            {"_USER_DOCUMENTS_PATH_", System::GetDocumentsFolder}};
    // Table and m_builtInFolders are used with the same index, so a folder added to one needs a
    // place in the other; the build fails otherwise.
    static_assert(std::size(kFolderVariables) == std::extent_v<decltype(m_builtInFolders)>);
    // A skin written for the original system chooses its files by these two.
    m_context.variables.SetAttribute("_SYSTEM_TYPE_", "Windows");
    m_context.variables.SetAttribute("_PROCESSOR_ARCHITECTURE_", "x64");
    // The folders cost system calls (the environment, the desktop's user-dirs file, the folders
    // made when missing) and may change between loads: asked once per load.
    const bool ask = !m_continueLoad || !m_builtInFoldersKnown;
    m_continueLoad = false;
    for (std::size_t i = 0; i < std::size(kFolderVariables); ++i) {
        if (ask) {
            char* folder = nullptr;
            // The getter's return code is not used. A folder pointer left null becomes an empty
            // path, so the variable is set in any case.
            kFolderVariables[i].getter(folder);
            System::CPath path(folder ? folder : "");
            delete[] folder;
            // Without its trailing separator the value can be followed by "/file" in a skin and
            // gives one separator, not two.
            path.RemoveTrailingSeparators();
            m_builtInFolders[i] = path.GetString();
        }
        // The variables are set on each call, whether the folders were just asked for or
        // remembered from an earlier load.
        m_context.variables.SetAttribute(kFolderVariables[i].name, m_builtInFolders[i]);
    }
    m_builtInFoldersKnown = true;
}

} // namespace Tovik::AppEngine
