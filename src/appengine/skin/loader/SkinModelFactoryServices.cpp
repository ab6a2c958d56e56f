// The services that the element handlers of both passes call on the model loader.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/loader/IdList.h"
#include "appengine/skin/model/EventConnectors.h"
#include "core/files/Files.h"
#include "core/log/MessageLog.h"
#include "core/runtime/TargetWatcher.h"
#include "datamodel/capture/links/MultipleCaptureCurveLink.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace Tovik::AppEngine {

// A null list adds nothing. A null target stands for the factory's own m_requiredObjects, so
// callers pass one only to collect the names somewhere else.
void CSkinModelFactory::AddRequiredObjects(const char* list, ISkinModelExposure* target) {
    if (!list)
        return;
    ISkinModelExposure& into = target ? *target : *m_requiredObjects;
    for (const std::string& field : SplitIdList(list))
        into.Expose(field.c_str());
}

// StoreObjects consults this set by name at the end of the model, so a name has to be marked
// before then to be recorded as persistent.
void CSkinModelFactory::MarkPersistent(const char* name) {
    m_persistentObjects.Expose(name);
}

// Persistence is recorded whether or not there was a pre-parse, while exposure is recorded here
// only without one. With m_preParsed set, an element that has both attributes true adds its name
// to m_persistentObjects alone.
void CSkinModelFactory::ApplyPersistenceAttributes(
    const char* name, const Containers::IConstNamedAttributes& attributes) {
    if (attributes.IsAttributeTrue("persistent"))
        MarkPersistent(name);
    // With a pre-parse, that pass has exposed the name already.
    if (attributes.IsAttributeTrue("exposed") && !m_preParsed)
        m_exposedObjects->Expose(name);
}

// Takes the whole attribute value as one name, without splitting it as AddRequiredObjects does. An
// absent attribute adds nothing.
void CSkinModelFactory::RequireAttributeObject(const Containers::IConstNamedAttributes& attributes,
                                               const char* name) {
    if (const char* value = attributes.GetAttribute(name))
        m_requiredObjects->Expose(value);
}

// These run before any collection is pre-compiled, in a pre-compilation as well as in a full
// build.
void CSkinModelFactory::AddPreLinkCommand(LinkCommand* command) {
    m_preLinkCommands.emplace_back(command);
}

void CSkinModelFactory::AddLinkCommand(LinkCommand* command) {
    m_linkCommands.emplace_back(command);
    m_linkLines.push_back(m_reader ? m_reader->GetCurrentLine() : 0);
}

// Creates the watcher on first use and registers it with the target model once. Later calls return
// the same object, so m_objects and m_targetModel must be set before the first call.
Runtime::CTargetWatcher* CSkinModelFactory::GetTargetWatcher() {
    if (!m_targetWatcher) {
        m_targetWatcher = new Runtime::CTargetWatcher(*m_objects);
        m_targetModel->AddDisconnectableObject(m_targetWatcher, true);
    }
    return m_targetWatcher;
}

// Works like GetTargetWatcher: the first call creates the counter and registers it with the target
// model, and later calls share it, so the count carries on from one group to the next.
CGroupNesting& CSkinModelFactory::GetGroupNesting() {
    if (!m_groupNesting) {
        // A collection item's model counts its groups with its parent skin's.
        m_groupNesting = new CGroupNesting(m_targetModel->GetGroupHolders());
        m_targetModel->AddDisconnectableObject(m_groupNesting, true);
    }
    return *m_groupNesting;
}

// A command queued here may never execute: RunBuildSequence drops the list in a pre-compilation or
// after any earlier failure.
void CSkinModelFactory::AddCollectionCountCommand(Core::ICommand* command) {
    m_collectionCountCommands.emplace_back(command);
}

// These run after the links, even if an earlier step failed, but not once the build is abandoned.
void CSkinModelFactory::AddPostBuildCommand(LinkCommand* command) {
    m_postBuildCommands.emplace_back(command);
}

// The pointer must not be null, as PreCompileCollections calls through it unchecked. It must also
// stay valid until the build sequence has cleared the list.
void CSkinModelFactory::AddPendingCollection(DataModel::IConstCollection* collection) {
    m_pendingCollections.push_back(collection);
}

// Both output values are written even on failure, when either may be null or empty, so callers
// must not use them after false. An empty attribute counts as missing. The reader is needed only
// for the error message.
bool CSkinModelFactory::ReadIdPair(const Containers::IConstNamedAttributes& attributes,
                                   const char* first, const char* second, const char* message,
                                   const char*& firstValue, const char*& secondValue) const {
    firstValue = attributes.GetAttribute(first);
    secondValue = attributes.GetAttribute(second);
    const bool hasFirst = firstValue && *firstValue;
    const bool hasSecond = secondValue && *secondValue;
    if (hasFirst && hasSecond)
        return true;
    std::string text = m_reader->GetMessagePrefix();
    text += message;
    // Names one attribute only. If just the first is missing it names the first; if the second is
    // missing, alone or with the first, it names the second. A link with "from" but no "to" gives
    // the prefix followed by ": invalid link, missing to attribute."
    text += hasSecond ? first : second;
    text += " attribute.";
    Log(0, text.c_str());
    return false;
}

bool CSkinModelFactory::ReadLinkIds(const Containers::IConstNamedAttributes& attributes,
                                    const char*& from, const char*& to) const {
    return ReadIdPair(attributes, "from", "to", ": invalid link, missing ", from, to);
}

bool CSkinModelFactory::ReadConnectionIds(const Containers::IConstNamedAttributes& attributes,
                                          const char*& id1, const char*& id2) const {
    return ReadIdPair(attributes, "id1", "id2", ": invalid connection, missing ", id1, id2);
}

// Variables are copied unless the attribute is false, whereas defines and templates are copied
// only when theirs is true. With import_variables false and import_templates true, the result is
// kCopyFileAndDirectory | kCopyTemplates.
int CSkinModelFactory::ReadImportFlags(const Containers::IConstNamedAttributes& attributes) {
    int flags = CSkinParser::kCopyFileAndDirectory;
    if (!attributes.IsAttributeFalse("import_variables"))
        flags |= CSkinParser::kCopyVariables;
    if (attributes.IsAttributeTrue("import_defines"))
        flags |= CSkinParser::kCopyDefines;
    if (attributes.IsAttributeTrue("import_templates"))
        flags |= CSkinParser::kCopyTemplates;
    return flags;
}

// The value is handed on as read, without a check for a missing attribute, so the choice of
// function rests wholly with GetParamMuxFunction. CreateFunctionsOperation reads the same
// attribute for curves.
DataModel::Objects::ParamMuxFunction
CSkinModelFactory::GetMuxFunction(const Containers::IConstNamedAttributes& attributes) {
    return DataModel::Objects::GetParamMuxFunction(attributes.GetAttribute("mux_function"));
}

Math::TNFunctionsAggregate<Math::IFunction>*
CSkinModelFactory::CreateFunctionsOperation(const Containers::IConstNamedAttributes& attributes) {
    return DataModel::Objects::CreateCurveCombination(attributes.GetAttribute("mux_function"));
}

// The text is reset first, so it is null after any failure. It is also null after reading an empty
// file, which returns true: callers must test the return value for errors and the pointer for
// content.
bool CSkinModelFactory::ReadFileText(const char* path, std::unique_ptr<char[]>& text,
                                     Core::IMessageLog* log) {
    text.reset();
    std::string content;
    // A null path never reaches the file system; it becomes EINVAL and is reported as a failure to
    // open, with an empty name between the quotes.
    const int error = path ? System::ReadRegularFile(path, kMaxFileTextBytes, content) : EINVAL;
    if (error) {
        // A file that exists but is too large or unreadable could be opened, not loaded.
        const bool opened = error == EFBIG || error == EIO;
        std::string message = opened ? "Failed to load file '" : "Failed to open file '";
        message += path ? path : "";
        message += "'";
        if (log)
            log->LogMessage(0, message.c_str(), 0);
        return false;
    }
    if (content.empty())
        return true;
    // One extra char holds the terminator: for a file of 3 bytes, 4 are allocated and index 3 is
    // set to zero. Zero bytes inside the file are copied as well, and since no length is returned,
    // string functions stop at the first of them.
    text.reset(new char[content.size() + 1]);
    std::memcpy(text.get(), content.data(), content.size());
    text[content.size()] = '\0';
    return true;
}

bool CSkinModelFactory::IsQuotedLiteral(const char* text) {
    if (!text)
        return false;
    const std::size_t length = std::strlen(text);
    // The length test keeps a lone quote from serving as both the opening and the closing one,
    // while two quotes in a row pass as an empty literal. Only the first and last characters are
    // looked at, so quotes in between make no difference.
    return length > 1 && text[0] == '\'' && text[length - 1] == '\'';
}

} // namespace Tovik::AppEngine
