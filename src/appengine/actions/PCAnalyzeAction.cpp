/*
 * Reads one sample of parameter positions from each accepted file, runs a principal-component
 * analysis on them and publishes the outcome to the linked model objects. The factory fills the
 * settings, Link turns their identifiers into model pointers, and Execute does the work.
 * CollectSamples passes candidates from the input collection or the root folders to AddFile, which
 * appends a model row together with its entries in the name and path lists. After Update has
 * decomposed the samples, the publishing methods rely on row i of the projection belonging to
 * entry i of m_names, so the rows and these lists must grow together.
 */
#include "appengine/actions/PCAnalyzeAction.h"

#include "appengine/actions/PCAActionSupport.h"
#include "appengine/actions/PCAParameterFile.h"
#include "core/files/DirectoryWalker.h"
#include "core/files/Path.h"
#include "core/text/NamedAttributes.h"
#include "core/text/StringTokenizer.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "math/geometry/PrincipalComponents.h"

#include <Eigen/Core>

#include <charconv>
#include <string>
#include <utility>

namespace Tovik::AppEngine::ModelActions {

namespace {

// Starting capacities only, not limits: further files or longer lines make the containers grow.
constexpr std::size_t kListReserve = 30;
constexpr std::size_t kCharsPerResultLine = 50;

// A number as the results table writes it: fixed, 20 digits after the point, '.' whatever the
// process locale says.
void AppendNumber(std::string& text, double value) {
    // The longest fixed form of a finite double takes 331 characters: a sign, 309 digits, the
    // point and 20 decimals. The buffer therefore cannot run out, and result.ec needs no test.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 20);
    text.append(buffer, result.ptr);
}

// The member of the collection's item, seen as T; null when the item or member is missing or
// of another kind.
template <class T>
T* GetItemMember(const DataModel::IConstCollection& collection, int index, const char* name) {
    DataModel::ICollectionItem* item = collection.GetItem(index);
    Runtime::IDynamicObject* object = item ? item->GetObject(name) : nullptr;
    return object ? Runtime::QueryInterface<T>(*object) : nullptr;
}

// Asks for the members of a collection's items in the item-member form ("files[].path"): while
// the model is being prepared this tells it which members the action will use.
void RequireItemMembers(IAppModelConnect& model, const Core::CCharString& collectionId,
                        std::initializer_list<const char*> members) {
    for (const char* member : members) {
        Core::CCharString identifier(collectionId);
        identifier.Append("[].");
        identifier.Append(member);
        model.GetObject(identifier);
    }
}

// Listed file paths and the wildcard list both pass through here, so that MatchesWildcards
// compares text in the same form.
Core::CCharString NormalizedPath(const char* text) {
    System::CPath path(text);
    path.Normalize();
    return Core::CCharString(path.GetString());
}

} // namespace

// Hands every file below a root folder to AddFile, with its path relative to that root. The
// walk follows the rules of the framework's recursive search: no folder twice (a link back up
// the tree cannot loop) and a bounded depth.
class CPCAnalyzeAction::CScan : public System::IFindFileCheck {
public:
    CScan(CPCAnalyzeAction& action, const char* root)
        : m_action(action)
        , m_root(root) {}

    bool Check(const char* folder, const char* fileName) override {
        System::CPath path(folder);
        path.Append(fileName);
        // Wildcards are matched against the path below the root: for root "/presets", the file
        // "/presets/bank/a.xml" is passed on as "bank/a.xml". AddFile joins the root again before
        // reading.
        path.MakeRelative(m_root);
        m_action.AddFile(m_root, path.GetString());
        return false; // keep walking
    }

private:
    CPCAnalyzeAction& m_action;
    // Borrowed from the folder string in the settings, which outlives the scan object made in
    // ScanFolder.
    const char* m_root;
};

CPCAnalyzeAction::CPCAnalyzeAction(SSettings settings)
    : m_settings(std::move(settings)) {}

CPCAnalyzeAction::~CPCAnalyzeAction() = default;

void CPCAnalyzeAction::Execute() {
    // A parameter identifier that named nothing was reported by Link; the table would lack its
    // column, so nothing runs.
    if (m_property && !HasMissingParam(m_params)) {
        Math::CPrincipalComponents& model = m_value.GetModel();
        // SetVariablesCount clears the model only when the count changes. A second run with the
        // same parameters would keep the samples of the first without this explicit clear.
        model.Clear();
        model.SetVariablesCount(static_cast<int>(m_params.size()));
        for (auto* list : {&m_names, &m_paths, &m_fullPaths}) {
            list->clear();
            list->reserve(kListReserve);
        }
        // The linked string replaces the configured wildcards for this run instead of adding to
        // them. The settings stay as they are, so the configured list applies again once no string
        // is linked.
        m_runWildcards = m_settings.wildcards;
        if (m_wildcardsString)
            m_runWildcards = NormalizedPath(m_wildcardsString->GetValue());

        CollectSamples();
        // Must come after the last AddSample and before the publishing calls, since explained
        // variance and projection come from the decomposition that Update computes.
        m_value.Update();
        m_property->SetValue(m_value);
        PublishAccuracy();
        PublishResultsText();
        PublishResultsCollection();
        PublishCurrentFiles();
        RewriteInputFiles();
    }
    m_names.clear();
    m_paths.clear();
    m_fullPaths.clear();
}

void CPCAnalyzeAction::CollectSamples() {
    // A linked collection is the only source of files, even when it is empty. The root folders
    // then serve AddFile merely to resolve the listed paths.
    if (m_inputFiles) {
        const int count = m_inputFiles->GetCount();
        for (int i = 0; i < count; ++i) {
            const auto* path =
                GetItemMember<DataModel::IConstCaptureString>(*m_inputFiles, i, "path");
            if (path)
                AddFile(nullptr, NormalizedPath(path->GetValue()));
        }
        return;
    }
    for (const Core::CCharString& root : m_settings.rootFolders)
        ScanFolder(root);
}

void CPCAnalyzeAction::ScanFolder(const char* root) {
    CScan scan(*this, root);
    // The files arrive through CScan::Check, which never accepts one as the search result. The
    // array is released here in case the search sets it; delete[] on null does nothing.
    char* found = nullptr;
    System::FindFileRecursive(root, nullptr, found, &scan);
    delete[] found;
}

bool CPCAnalyzeAction::MatchesWildcards(const char* path) const {
    if (m_runWildcards.IsEmpty())
        return true;
    Core::CStringTokenizer patterns(m_runWildcards, ';');
    for (patterns.First(); !patterns.IsEnd(); patterns.Next()) {
        if (Core::StringUtils::MatchWildcard(path, patterns.GetToken(), false))
            return true;
    }
    return false;
}

// The model and the lists are touched only after all checks have passed, so a refused file leaves
// no partial entry. Duplicates are not filtered: a file listed twice gives two rows and weighs
// twice in the analysis.
void CPCAnalyzeAction::AddFile(const char* root, const char* path) {
    if (!MatchesWildcards(path) || m_settings.paramPaths.IsEmpty())
        return;
    Core::CCharString fullPath(path);
    // A scanned path is relative to its root, so joining the two names the file that was found. A
    // listed path is looked up in the root folders instead; an absolute one that none of them
    // resolves is still tried as it stands.
    if (root) {
        System::CPath joined(root);
        joined.Append(path);
        fullPath = joined.GetString();
    } else if (System::ResolveInFolders(m_settings.rootFolders, fullPath, true, -1) < 0 &&
               !System::CPath(fullPath).IsAbsolute()) {
        // Found in no root folder: a relative path would be read against whatever folder the
        // host process happens to run in.
        return;
    }

    std::vector<double> positions;
    int fields = 0;
    if (!CPCAParameterFile::Read(fullPath, m_settings.paramPaths, m_params, positions, fields))
        return;
    Math::CPrincipalComponents& model = m_value.GetModel();
    // Read skips empty fields in positions but counts them in fields, so "a/v;;b/v" gives 3 fields
    // and 2 positions and the file is refused. AddSample receives a bare pointer without a length;
    // this test ensures that there is one double for each variable.
    if (fields != static_cast<int>(positions.size()) || fields != model.GetVariablesCount())
        return;
    model.AddSample(positions.data());
    Core::CCharString name;
    name.Attach(System::CPath(path).GetFileNameWithoutExtension());
    m_names.push_back(std::move(name));
    // Filled only while a current-file string is linked, so unlike m_names and m_paths this list
    // may be empty when the model has rows.
    if (m_currentFileString)
        m_fullPaths.push_back(fullPath);
    m_paths.emplace_back(path);
}

void CPCAnalyzeAction::PublishAccuracy() {
    if (!m_accuracyParam)
        return;
    // Two components are asked for because the results publish two coordinates. The figure is
    // treated as a position and converted to the parameter's own range; without a position mapper
    // it is set unchanged.
    const double accuracy = m_value.GetModel().GetExplainedVariance(2);
    SetCaptured(*m_accuracyParam, PositionToValue(*m_accuracyParam, accuracy));
}

void CPCAnalyzeAction::PublishResultsText() {
    if (!m_resultsString)
        return;
    Eigen::MatrixXd projected;
    m_value.GetModel().ProjectAll(projected);
    std::string text;
    const Eigen::Index columns = projected.cols();
    // With fewer than two columns there is no pair of coordinates; the string is then set to empty
    // text, which replaces the results of an earlier run.
    if (columns >= 2) {
        text.reserve(kCharsPerResultLine * m_names.size());
        for (Eigen::Index i = 0; i < projected.rows(); ++i) {
            text += m_names[static_cast<std::size_t>(i)];
            text += ';';
            // The last column is the first coordinate and the one before it the second: with 5
            // columns, indices 4 and 3. PublishResultsCollection makes the same choice for "x" and
            // "y", and the two must stay in step.
            AppendNumber(text, projected(i, columns - 1));
            text += ';';
            AppendNumber(text, projected(i, columns - 2));
            text += '\n';
        }
    }
    SetCaptured(*m_resultsString, text.c_str());
}

void CPCAnalyzeAction::PublishResultsCollection() {
    if (!m_resultsCollection)
        return;
    Eigen::MatrixXd projected;
    m_value.GetModel().ProjectAll(projected);
    const Eigen::Index columns = projected.cols();
    if (columns < 2) {
        m_resultsCollection->SetCount(0);
        return;
    }
    const auto count = static_cast<int>(projected.rows());
    // The items must exist before they are filled, so the count is set first. A member that an
    // item lacks is skipped without affecting the others.
    m_resultsCollection->SetCount(count);
    for (int i = 0; i < count; ++i) {
        const DataModel::ICollection& collection = *m_resultsCollection;
        if (auto* name = GetItemMember<DataModel::ICaptureString>(collection, i, "name"))
            SetCaptured(*name, m_names[static_cast<std::size_t>(i)]);
        // The coordinates are set as plain values, without the position conversion that
        // PublishAccuracy applies.
        if (auto* x = GetItemMember<DataModel::ICaptureParam>(collection, i, "x"))
            SetCaptured(*x, projected(i, columns - 1));
        if (auto* y = GetItemMember<DataModel::ICaptureParam>(collection, i, "y"))
            SetCaptured(*y, projected(i, columns - 2));
    }
}

void CPCAnalyzeAction::PublishCurrentFiles() {
    if (!m_currentFileString)
        return;
    // One capture spans all the paths, where SetCaptured would open one for each. The string
    // receives every accepted file in turn, in sample order; when none was accepted, no value is
    // set.
    m_currentFileString->BeginCapture();
    for (const Core::CCharString& path : m_fullPaths)
        m_currentFileString->SetValue(path);
    m_currentFileString->EndCapture();
}

void CPCAnalyzeAction::RewriteInputFiles() {
    const auto accepted = static_cast<int>(m_paths.size());
    // Each item yields at most one accepted path, so equal counts mean that nothing was refused
    // and the collection can stay untouched.
    if (!m_inputFiles || m_inputFiles->GetCount() == accepted)
        return;
    // Accepted paths move up to close the gaps: items a, b, c with b refused become two items
    // holding a and c. They come from m_paths because the item that held c may be gone once the
    // count has shrunk.
    m_inputFiles->SetCount(accepted);
    for (int i = 0; i < accepted; ++i) {
        if (auto* path = GetItemMember<DataModel::ICaptureString>(*m_inputFiles, i, "path"))
            SetCaptured(*path, m_paths[static_cast<std::size_t>(i)]);
    }
}

bool CPCAnalyzeAction::Link(IAppModelConnect& model) {
    Core::IMessageLog* log = GetMessageLog();
    const SSettings& s = m_settings;
    // The property is looked up even when its identifier is empty, because Execute does nothing
    // without it. The optional targets below are looked up only when the settings name them.
    m_property =
        model.GetTypedObject<DataModel::ICaptureCustomProperty>(s.propertyId, log, "property");
    if (!s.resultsStringId.IsEmpty())
        m_resultsString =
            model.GetTypedObject<DataModel::ICaptureString>(s.resultsStringId, log, "string");
    if (!s.wildcardsStringId.IsEmpty())
        m_wildcardsString = model.GetTypedObject<DataModel::IConstCaptureString>(
            s.wildcardsStringId, log, "string");
    if (!s.accuracyParamId.IsEmpty())
        m_accuracyParam =
            model.GetTypedObject<DataModel::ICaptureParam>(s.accuracyParamId, log, "param");
    if (!s.currentFilePathStringId.IsEmpty())
        m_currentFileString = model.GetTypedObject<DataModel::ICaptureString>(
            s.currentFilePathStringId, log, "string");
    bool allParams = true;
    if (!s.paramIds.IsEmpty())
        allParams = LinkParamList(model, s.paramIds, log, m_params);
    if (!s.ioFilesCollectionId.IsEmpty()) {
        m_inputFiles =
            model.GetTypedObject<DataModel::ICollection>(s.ioFilesCollectionId, log, "collection");
        if (!m_inputFiles)
            RequireItemMembers(model, s.ioFilesCollectionId, {"path"});
    }
    if (!s.resultsCollectionId.IsEmpty()) {
        m_resultsCollection =
            model.GetTypedObject<DataModel::ICollection>(s.resultsCollectionId, log, "collection");
        if (!m_resultsCollection)
            RequireItemMembers(model, s.resultsCollectionId, {"name", "x", "y"});
    }
    // Only the property and the parameters decide the result. An optional target that was not
    // found stays null, and its publishing method then returns at once.
    return m_property && allParams;
}

// Drops the pointers into the model but keeps the settings, so the action can be linked again.
// With m_property null, Execute skips the analysis.
void CPCAnalyzeAction::Unlink() {
    m_wildcardsString = nullptr;
    m_params.clear();
    m_inputFiles = nullptr;
    m_property = nullptr;
    m_resultsString = nullptr;
    m_currentFileString = nullptr;
    m_accuracyParam = nullptr;
    m_resultsCollection = nullptr;
}

ICustomAction*
CPCAnalyzeActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    CPCAnalyzeAction::SSettings s;
    s.wildcardsStringId = attributes.GetAttribute("wildcards_string_id");
    s.wildcards = NormalizedPath(attributes.GetAttribute("wildcards"));
    s.ioFilesCollectionId = attributes.GetAttribute("io_files_collection_id");
    // Paths and identifiers are paired by index: the second path is read for the second parameter.
    // Both lists need the same number of fields, or AddFile refuses every file.
    s.paramPaths = attributes.GetAttribute("param_paths");
    s.paramIds = attributes.GetAttribute("param_ids");
    System::AddFoldersFromList(s.rootFolders, attributes.GetAttribute("root_path"), ';');
    s.resultsCollectionId = attributes.GetAttribute("results_collection_id");
    s.propertyId = attributes.GetAttribute("property_id");
    s.resultsStringId = attributes.GetAttribute("results_string_id");
    s.accuracyParamId = attributes.GetAttribute("accuracy_param_id");
    s.currentFilePathStringId = attributes.GetAttribute("current_file_path_string_id");
    return new CPCAnalyzeAction(std::move(s));
}

} // namespace Tovik::AppEngine::ModelActions
