#pragma once

#include "appengine/actions/PCADataPropertyValue.h"
#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "core/files/FolderPaths.h"
#include "datamodel/capture/Forward.h"

#include <vector>

namespace Tovik::AppEngine::ModelActions {

// The skin action "PCAnalyze": reads the values of a list of parameters from preset-like XML
// files (listed in a collection, or found below root folders), analyses them by principal
// components and stores the result in a custom property. It can also publish the accuracy of the
// plane of the two main components, each file's position on that plane (as a text table and as
// collection items) and each accepted file's path in turn.
//
// Every linked object belongs to the model and is null until Link finds it; a parameter
// identifier that names nothing keeps the action from running (Link reports it). Each run starts
// from an empty analysis. Runs within Execute, on the model's thread; reads files there, so
// never on the audio thread.
class CPCAnalyzeAction : public CBaseCustomAction {
public:
    // The attribute texts as the factory prepared them (wildcards normalised as a path, root
    // folders split and normalised).
    struct SSettings {
        Core::CCharString wildcardsStringId;
        Core::CCharString wildcards;
        Core::CCharString ioFilesCollectionId;
        Core::CCharString paramPaths;
        Core::CCharString paramIds;
        System::FolderList rootFolders;
        Core::CCharString resultsCollectionId;
        Core::CCharString propertyId;
        Core::CCharString resultsStringId;
        Core::CCharString accuracyParamId;
        Core::CCharString currentFilePathStringId;
    };

    explicit CPCAnalyzeAction(SSettings settings);
    ~CPCAnalyzeAction() override;

    void Execute() override;
    // True when the property and every listed parameter were found.
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

private:
    class CScan;

    void CollectSamples();
    void ScanFolder(const char* root);
    // Reads one file (path below root, or resolved against the root folders without root).
    void AddFile(const char* root, const char* path);
    bool MatchesWildcards(const char* path) const;
    void PublishAccuracy();
    void PublishResultsText();
    void PublishResultsCollection();
    void PublishCurrentFiles();
    void RewriteInputFiles();

    SSettings m_settings;

    DataModel::IConstCaptureString* m_wildcardsString = nullptr;
    std::vector<DataModel::IConstCaptureParam*> m_params;
    DataModel::ICollection* m_inputFiles = nullptr;
    DataModel::ICaptureCustomProperty* m_property = nullptr;
    DataModel::ICaptureString* m_resultsString = nullptr;
    DataModel::ICaptureString* m_currentFileString = nullptr;
    DataModel::ICaptureParam* m_accuracyParam = nullptr;
    DataModel::ICollection* m_resultsCollection = nullptr;

    // Filled during one Execute: the accepted files' names, paths as listed, and full paths.
    std::vector<Core::CCharString> m_names;
    std::vector<Core::CCharString> m_paths;
    std::vector<Core::CCharString> m_fullPaths;
    // The wildcards of the run under way (the linked string's value when there is one).
    Core::CCharString m_runWildcards;

    CPCADataPropertyValue m_value;
};

// Makes "PCAnalyze" actions. Never refuses its attributes.
class CPCAnalyzeActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CPCAnalyzeActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::AppEngine::ModelActions
