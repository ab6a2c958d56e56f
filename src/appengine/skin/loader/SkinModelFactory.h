#pragma once

#include "appengine/skin/loader/CustomActionFactories.h"
#include "appengine/skin/loader/LoaderAdapters.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "core/CharString.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/links/MultipleCaptureParamLink.h"
#include "datamodel/wrappers/MemberFunction.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Tovik::Math {
class IFunction;
template <class F>
class TNFunctionsAggregate;
template <class T>
class TIParametrizedFunction;
} // namespace Tovik::Math

namespace Tovik::Runtime {
class CTargetWatcher;
} // namespace Tovik::Runtime

namespace Tovik::Core {
struct CColor;
class IEventProvider;
template <class T>
class TIConstValue;
class ICapture;
class IEnable;
class IRefreshTime;
} // namespace Tovik::Core

namespace Tovik::DataModel {
class IObjectInfo;
class IReverse;
namespace Objects {
class CParamDataToText;
class CParamValueToText;
class ICurveInfo;
class IParamInfo;
class ISurfaceInfo;
class IStringInfo;
} // namespace Objects
} // namespace Tovik::DataModel

namespace Tovik::AppEngine {

class CModelState;
class CForEachSkinCollection;
class CGroupNesting;
class CSkinCollection;
class IAppScriptEngine;
class ISkinCollectionItemFactory;
class IAppScriptEngineFactory;

// The model loader: turns the MODEL part of a TIML document into the objects of a skin model.
// It reads a document in two passes over one skin reader, a pre-parse pass that only records
// which objects the document requires and exposes, then the build pass, whose element handlers
// create the objects and queue deferred links; the end of MODEL runs the build sequence
// (pre-link, pre-compile, store, scripts, counts, link, post-build commands, clean, state,
// enable), after which the factory is ready for the next document.
//
// Models: the target model is the one being built; an outer model, when set, receives the
// objects instead (the effective model). The factory owns its variable table, its two tables of
// action factories and every command queued and not yet run; the reader, the models, the log
// and the UI host are borrowed and must outlive it. The reader owns the handlers registered with
// it. One thread (the one that loads the skin); no lock; never on the audio thread.
class CSkinModelFactory : public virtual ICustomAppModel {
public:
    using BeginHandler = bool (CSkinModelFactory::*)(const Containers::IConstNamedAttributes&);
    using EndHandler = bool (CSkinModelFactory::*)();
    using LinkCommand = Core::TIReturnCommand<bool>;

    // Refuses files larger than this in ReadFileText (scripts and model files are small).
    static constexpr std::size_t kMaxFileTextBytes = 8u << 20;

    // Captures the reader's current variables, adds "_PARAM_MAX_", "_PARAM_MAX_INT_" and
    // "_TIML_VERSION_" and registers the build-pass handlers. Without an outer model, the target
    // model receives the process-wide script engine factory when one is registered.
    CSkinModelFactory(Core::IMessageLog* log, CSkinParser* reader, ISkinModel* targetModel,
                      ISkinModel* outerModel);
    // Deletes every queued command without running it.
    ~CSkinModelFactory() override;

    CSkinModelFactory(const CSkinModelFactory&) = delete;
    CSkinModelFactory& operator=(const CSkinModelFactory&) = delete;

    // Setup.
    void SetOuterModel(ISkinModel* outerModel);
    virtual IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* factory);
    // The gesture state of the skin UI that loads this model (null for a model loaded alone).
    void SetUIHost(Core::ICapture* host) { m_uiHost = host; }
    Core::ICapture* GetUIHost() const { return m_uiHost; }
    // The state applied to the target model at the end of the next builds (null: none).
    void SetInitialModelState(std::unique_ptr<CModelState> state);
    // Gives the state back to a caller that only lent it for one parse.
    std::unique_ptr<CModelState> ReleaseInitialModelState();
    void SetEnableAfterBuild(bool enable) { m_enableAfterBuild = enable; }
    void SetPreCompileOnly(bool preCompileOnly) { m_preCompileOnly = preCompileOnly; }
    // Set when the model is part of a larger document (a skin) whose end runs the build
    // sequence: the end of a MODEL element then runs nothing, so that the links queued by the
    // whole document, later MODEL elements included, run once every object exists.
    void SetBuildAtDocumentEnd(bool atEnd) { m_buildAtDocumentEnd = atEnd; }
    bool IsPreCompileOnly() const { return m_preCompileOnly; }
    // A flag that falls when what the build borrows goes while the build runs (a script that it
    // runs tears down the skin that encloses the one being built): the steps after the one that
    // ran that script are skipped, their commands deleted unrun, and the build fails. Null: what
    // the build borrows outlives it.
    void SetAliveFlag(std::shared_ptr<const bool> alive) { m_alive = std::move(alive); }
    const bool* GetAliveFlag() const { return m_alive.get(); }
    bool IsAbandoned() const { return m_alive && !*m_alive; }

    // Loading.
    bool PreParseModel(const char* path);
    bool ParseModel(const char* path, bool preParseFirst);
    // Forgets the work of an unfinished pass: the persistent names, the pre-parsed flag, the
    // script section counters and every queued command (deleted without running).
    void Clean();
    // The end of MODEL: every queued step, in order; the AND of the steps' results.
    bool RunBuildSequence();

    // The options of a MODEL element (also applied by the builders of collection items):
    // script options, refresh periods of the objects already present, the name and the
    // built-in objects "alive" and "gui.*". Disables the target model until the build ends.
    bool ApplyModelOptions(const Containers::IConstNamedAttributes& attributes,
                           bool preCompileOnly);

    // The pre-parse of a document root that holds the model (a skin's root): records its "id".
    bool PreParseRoot(const Containers::IConstNamedAttributes& attributes) {
        return PreParseModelName(attributes);
    }

    // The handlers of each pass (the reader's directives stay registered).
    void RegisterPreParseHandlers();
    // The pre-parse handling of an element's "requires" list (scripts, and the skin elements
    // that run scripts): every id is required and exposed.
    bool PreParseRequiredIds(const Containers::IConstNamedAttributes& attributes);
    void RegisterBuildHandlers();
    // The model elements the build pass registers, in registration order (for tests that walk
    // every element kind).
    static std::vector<std::string> RegisteredElementTags();

    // ICustomAppModel
    bool AddCustomActionFactory(const char* name, ICustomActionFactory* factory,
                                bool owned) override;
    void SetVariable(const char* name, const char* value) override;
    bool RemoveCustomActionFactory(const char* name);
    bool AddModelActionFactory(const char* name, ICustomActionFactory* factory, bool owned);
    const CCustomActionFactoriesMap& GetCustomActionFactories() const { return m_customActions; }
    const CCustomActionFactoriesMap& GetModelActionFactories() const { return m_modelActions; }

    // Variables exchanged with the reader.
    void ImportVariablesFromReader();
    void ApplyVariablesToReader();
    const Containers::CNamedAttributes& GetVariables() const { return m_variables; }

    // What the element handlers reach.
    Core::IMessageLog* GetMessageLog() const { return m_log; }
    CSkinParser& GetReader() const { return *m_reader; }
    ISkinModel& GetTargetModel() const { return *m_targetModel; }
    ISkinModel* GetOuterModel() const { return m_outerModel; }
    ISkinModel& GetEffectiveModel() const { return m_outerModel ? *m_outerModel : *m_targetModel; }
    IAppObjectsDictionary& GetObjects() const { return *m_objects; }
    ISkinModelExposure& GetRequiredObjects() const { return *m_requiredObjects; }
    ISkinModelExposure& GetExposedObjects() const { return *m_exposedObjects; }
    bool IsPreParsed() const { return m_preParsed; }
    IAppScriptEngine* GetScriptEngine();
    IAppScriptEngine* GetExistingScriptEngine();
    // The number of script sections taken from the file so far in this pass (0 at first); the
    // next call answers one more.
    int NextScriptSection(const char* file);

    // Services of the element handlers.
    // Adds every ';'-separated field (empty ones too) to the list (the required objects when
    // null).
    void AddRequiredObjects(const char* list, ISkinModelExposure* target = nullptr);
    void MarkPersistent(const char* name);
    void ApplyPersistenceAttributes(const char* name,
                                    const Containers::IConstNamedAttributes& attributes);
    void RequireAttributeObject(const Containers::IConstNamedAttributes& attributes,
                                const char* name);
    // The queues of the build; the factory owns what it is given.
    void AddPreLinkCommand(LinkCommand* command);
    void AddLinkCommand(LinkCommand* command);
    void AddCollectionCountCommand(Core::ICommand* command);
    void AddPostBuildCommand(LinkCommand* command);
    // The document line of the element that queued the link command running now, so that what
    // the command reports can name it; 0 when none runs or its line is unknown.
    int GetRunningLinkLine() const { return m_runningLinkLine; }
    void AddPendingCollection(DataModel::IConstCollection* collection);
    // The watcher through which the link commands of this build make their holders let go of
    // objects that leave the objects dictionary (collection items that go, removed objects).
    // Made on first use over the objects dictionary and handed to the target model, which
    // disconnects it with the holders it keeps and deletes it; a new one serves the next build.
    Runtime::CTargetWatcher* GetTargetWatcher();
    // The chains of groups this build makes, kept within what a stored state holds. Made on
    // first use and handed to the target model, as the watcher is.
    CGroupNesting& GetGroupNesting();
    // "from" and "to" (or "id1" and "id2"): false, with the message, unless both are non-empty.
    bool ReadLinkIds(const Containers::IConstNamedAttributes& attributes, const char*& from,
                     const char*& to) const;
    bool ReadConnectionIds(const Containers::IConstNamedAttributes& attributes, const char*& id1,
                           const char*& id2) const;
    // The reader-context copy flags of a collection's item reader.
    static int ReadImportFlags(const Containers::IConstNamedAttributes& attributes);
    int GetImportFlags() const { return m_importFlags; }
    void SetImportFlags(int flags) { m_importFlags = flags; }
    // Give the item factory (owned) to the COLLECTION (resp. FOREACH) whose element is open and
    // forget that collection; with none open the factory is deleted. True in every case.
    bool AttachCollectionItemFactory(ISkinCollectionItemFactory* factory);
    bool AttachForEachItemFactory(ISkinCollectionItemFactory* factory);
    // The build-pass begin handlers of COLLECTION and FOREACH (the skin UI loader's handlers of
    // those tags begin with them): each starts recording the element's content, forgets any
    // pending collection, then makes the collection its pending one unless the element fails.
    bool StartCollection(const Containers::IConstNamedAttributes& attributes);
    bool StartForEach(const Containers::IConstNamedAttributes& attributes);
    static DataModel::Objects::ParamMuxFunction
    GetMuxFunction(const Containers::IConstNamedAttributes& attributes);
    // A new empty combination (the caller owns it) for "mux_function".
    static Math::TNFunctionsAggregate<Math::IFunction>*
    CreateFunctionsOperation(const Containers::IConstNamedAttributes& attributes);
    // Reads a whole regular file of at most kMaxFileTextBytes bytes; an empty file gives a null
    // text and true. Failures are logged ("Failed to open file '...'" or, for a file too large
    // or unreadable, "Failed to load file '...'").
    static bool ReadFileText(const char* path, std::unique_ptr<char[]>& text,
                             Core::IMessageLog* log);
    static bool IsQuotedLiteral(const char* text);

    // The attribute groups that many elements share. Each reads the attributes named by the
    // prefix (null: none) followed by the attribute name; those that publish a setting add it
    // to the target model as "<id>.<prefix><name>" when that name is required, and still apply
    // the setting without an "id".
    bool ReadObjectInfo(DataModel::IObjectInfo& info,
                        const Containers::IConstNamedAttributes& attributes, const char* prefix);
    bool ReadSubObjectInfo(DataModel::IObjectInfo& info,
                           const Containers::IConstNamedAttributes& attributes, const char* name);
    bool ReadSubParamInfo(DataModel::Objects::IParamInfo& info,
                          const Containers::IConstNamedAttributes& attributes, const char* name);
    // When "<id>.<prefix>enum_values", "value_format" or "min" is required, the value texts
    // follow run-time changes through objects handed to the target model; the object that owns
    // info must then have been handed to the model before (the model deletes newest first).
    bool ReadParamInfo(DataModel::Objects::IParamInfo& info,
                       const Containers::IConstNamedAttributes& attributes, const char* prefix);
    // A refused "value_format" is reported and keeps the converter's format.
    bool ReadValueFormat(DataModel::Objects::CParamValueToText& converter,
                         const Containers::IConstNamedAttributes& attributes, const char* prefix);
    bool ReadParamDataToText(DataModel::Objects::CParamDataToText& converter,
                             const Containers::IConstNamedAttributes& attributes,
                             const char* prefix);
    bool ReadStringInfo(DataModel::Objects::IStringInfo& info,
                        const Containers::IConstNamedAttributes& attributes, const char* prefix);
    bool ExposeEnabled(Core::IEnable& object, const Containers::IConstNamedAttributes& attributes,
                       const char* prefix);
    bool ExposeReverse(DataModel::IReverse& object,
                       const Containers::IConstNamedAttributes& attributes, const char* prefix);
    bool ExposeRefreshTime(Core::IRefreshTime& object,
                           const Containers::IConstNamedAttributes& attributes, const char* name);
    // The colour and font publications of the skin UI's elements. The skin UI defines them
    // (appengine/skinui/publish/ExposeColorAndFont.h) over its drawers and widgets, so this
    // loader never includes the graphics.
    //
    // ExposeColor: name is the colour's full name ("<id>.text_color"), tested exposed by the
    // caller; each of its channels "<name>.r", ".g", ".b" that is exposed is published as a
    // number 0 to 1 over the getter and setter (changed: the object's event, may be null).
    template <class T>
    bool ExposeColor(
        const char* name, const Containers::IConstNamedAttributes& attributes, T* object,
        std::type_identity_t<DataModel::TMemberFunction<T, Core::CColor>> getter,
        std::type_identity_t<DataModel::TMemberFunction<T, void, const Core::CColor&>> setter,
        Core::IEventProvider* changed);
    // ExposeFont: "<id>.font_size" (skin units: device pixels divided by scale),
    // ".font_style", ".font_weight" and ".font_face", each when exposed, over the object's font.
    template <class T>
    bool ExposeFont(double scale, const char* id,
                    const Containers::IConstNamedAttributes& attributes, T* object);

    // Sets the converter's short value format when it is valid; otherwise logs the warning and
    // keeps the format (also for the published "<id>.value_format" strings).
    bool ApplyValueFormat(DataModel::Objects::CParamValueToText& converter, const char* text) const;

    // The pre-parse check of a formula (T: IConstant, IFunction or IBinaryFunction): a null
    // formula logs "<identifier>: cannot create object (invalid formula)" and answers false;
    // otherwise every parameter, curve and surface name it reads is required. The formula stays
    // the caller's.
    template <class T>
    bool CheckFormulaObject(const char* identifier, const Math::TIParametrizedFunction<T>* formula);
    // The common set-up of a multi-link (parameter, curve or string link): its trigger and
    // capture flags, one deferred add-source link per "from" field and one add-target link per
    // "to" field (empty fields kept), then its "enabled" switch. False, with nothing queued, when
    // "from" or "to" is missing.
    template <class TLink>
    bool SetUpMultiLink(const Containers::IConstNamedAttributes& attributes, TLink& link);

private:
    struct CElementHandlers;
    static const CElementHandlers kElementHandlers[];

    // Runs the link commands in queue order, each with its line as the running link line.
    bool RunLinkCommands();

    // The pre-parse handlers: each records the names its element refers to.
    bool PreParseModelName(const Containers::IConstNamedAttributes& attributes);
    bool PreParseObject(const Containers::IConstNamedAttributes& attributes);
    bool PreParseParamSource(const Containers::IConstNamedAttributes& attributes);
    bool PreParseCurveSource(const Containers::IConstNamedAttributes& attributes);
    bool PreParseCurveValueParam(const Containers::IConstNamedAttributes& attributes);
    bool PreParseSurfaceValueParam(const Containers::IConstNamedAttributes& attributes);
    bool PreParseGroup(const Containers::IConstNamedAttributes& attributes);
    bool PreParseExposedObjects(const Containers::IConstNamedAttributes& attributes);
    bool PreParseObjectLists(const Containers::IConstNamedAttributes& attributes);
    bool PreParseStringSelector(const Containers::IConstNamedAttributes& attributes);
    bool PreParseLink(const Containers::IConstNamedAttributes& attributes);
    bool PreParseMultiLink(const Containers::IConstNamedAttributes& attributes);
    bool PreParseConnection(const Containers::IConstNamedAttributes& attributes);
    bool PreParseFunctionInvokeAction(const Containers::IConstNamedAttributes& attributes);
    bool PreParseAction(const Containers::IConstNamedAttributes& attributes);
    bool PreParseActionTrigger(const Containers::IConstNamedAttributes& attributes);
    // The build-pass handlers.
    bool StartModel(const Containers::IConstNamedAttributes& attributes);
    bool StartPersistentObjects(const Containers::IConstNamedAttributes& attributes);
    bool StartParam(const Containers::IConstNamedAttributes& attributes);
    bool StartString(const Containers::IConstNamedAttributes& attributes);
    bool StartProperty(const Containers::IConstNamedAttributes& attributes);
    bool StartParamAnimator(const Containers::IConstNamedAttributes& attributes);
    bool StartWorkerModel(const Containers::IConstNamedAttributes& attributes);
    // Selectors, groups, timers, the URL action and scripts.
    bool StartConstParamSelector(const Containers::IConstNamedAttributes& attributes);
    bool StartParamSelector(const Containers::IConstNamedAttributes& attributes);
    bool StartConstStringSelector(const Containers::IConstNamedAttributes& attributes);
    bool StartStringSelector(const Containers::IConstNamedAttributes& attributes);
    bool StartConstPropertySelector(const Containers::IConstNamedAttributes& attributes);
    bool StartPropertySelector(const Containers::IConstNamedAttributes& attributes);
    bool StartGroup(const Containers::IConstNamedAttributes& attributes);
    bool StartTimer(const Containers::IConstNamedAttributes& attributes);
    bool StartFunctionInvokeAction(const Containers::IConstNamedAttributes& attributes);
    bool StartScript(const Containers::IConstNamedAttributes& attributes);
    bool StartScriptObjectClass(const Containers::IConstNamedAttributes& attributes);
    // Script and custom actions, and the triggers that run them.
    bool StartAction(const Containers::IConstNamedAttributes& attributes);
    bool StartActionTrigger(const Containers::IConstNamedAttributes& attributes);
    // The entry of an action type: the custom action types first, then the model action types.
    const CCustomActionFactoriesMap::CFactoryEntry* FindActionType(const char* type) const;
    // The condition of an action trigger over the formula text, handed to the target model with
    // its inputs bound at the link step; null (reported) when the formula does not build.
    const Core::TIConstValue<double>* AddTriggerCondition(const char* text);
    // Curves, surfaces and the values read from them at a point.
    bool StartCurve(const Containers::IConstNamedAttributes& attributes);
    bool StartCurveFromParamOverTime(const Containers::IConstNamedAttributes& attributes);
    bool StartCurveValueParam(const Containers::IConstNamedAttributes& attributes);
    bool StartSurfaceValueParam(const Containers::IConstNamedAttributes& attributes);
    bool StartSurface(const Containers::IConstNamedAttributes& attributes);
    bool StartSurfaceFromCurveOverTime(const Containers::IConstNamedAttributes& attributes);
    bool StartExposedObjects(const Containers::IConstNamedAttributes& attributes);
    // Links and connections.
    bool StartParamLink(const Containers::IConstNamedAttributes& attributes);
    bool StartParamMultiLink(const Containers::IConstNamedAttributes& attributes);
    bool StartParamConnection(const Containers::IConstNamedAttributes& attributes);
    bool StartParamToStringLink(const Containers::IConstNamedAttributes& attributes);
    bool StartParamAnimatedLink(const Containers::IConstNamedAttributes& attributes);
    bool StartStringLink(const Containers::IConstNamedAttributes& attributes);
    bool StartStringMultiLink(const Containers::IConstNamedAttributes& attributes);
    bool StartSurfaceLink(const Containers::IConstNamedAttributes& attributes);
    bool StartCurveLink(const Containers::IConstNamedAttributes& attributes);
    bool StartCurveMultiLink(const Containers::IConstNamedAttributes& attributes);
    bool StartPropertyLink(const Containers::IConstNamedAttributes& attributes);
    // Formula-driven objects, and their pre-parse checks.
    bool StartFormulaParam(const Containers::IConstNamedAttributes& attributes);
    bool StartFormulaCurve(const Containers::IConstNamedAttributes& attributes);
    bool StartFormulaSurface(const Containers::IConstNamedAttributes& attributes);
    bool PreParseFormulaParam(const Containers::IConstNamedAttributes& attributes);
    bool PreParseFormulaCurve(const Containers::IConstNamedAttributes& attributes);
    bool PreParseFormulaSurface(const Containers::IConstNamedAttributes& attributes);
    void AddBuiltInObjects();
    // COLLECTION and FOREACH: the build pass records the content and makes the collection; its
    // end turns the recording into the item factory. The pre-parse pass replays the recorded
    // content with placeholder item variables, so that what it refers to counts as required.
    bool EndCollection();
    bool EndForEach();
    bool OnPreParseCollection(const Containers::IConstNamedAttributes& attributes);
    bool OnPreParseForEach(const Containers::IConstNamedAttributes& attributes);
    bool EndPreParseCollection();
    bool EndPreParseForEach();
    // The item factory of the model over the recording that ends now; null without a body.
    ISkinCollectionItemFactory* CreateModelItemFactory();
    // The id of a creating element: false, with "Cannot create <kind>, id field is empty.",
    // for a missing or empty one.
    bool ReadElementId(const Containers::IConstNamedAttributes& attributes, const char* kind,
                       const char*& id) const;
    // Read the axes of a curve (prefixes "x_", "y_") or of a surface ("x_", "y_", "z_") with
    // ReadParamInfo into descriptions the target model keeps, which copy every change, run-time
    // ones included, into the axes. The object that owns info must have been handed to the model.
    bool ReadAxes(DataModel::Objects::ICurveInfo& info,
                  const Containers::IConstNamedAttributes& attributes);
    bool ReadAxes(DataModel::Objects::ISurfaceInfo& info,
                  const Containers::IConstNamedAttributes& attributes);
    // Publishes a parameter link's or connection's difference mode as "<id>.mode".
    template <class TLink>
    bool PublishLinkMode(const Containers::IConstNamedAttributes& attributes, TLink& link);
    // Runs the code of "on_value_changed_script" whenever the parameter changes.
    void AttachValueChangedScript(DataModel::ICaptureParam& param, const char* id,
                                  const char* code);

    // What every object element records: a persistent or exposed id is required, an exposed
    // one exposed too.
    void PreParseCommon(const Containers::IConstNamedAttributes& attributes);
    // Adds the ";"-list to the required and the exposed objects.
    void RequireAndExpose(const char* list);

    // "<id>.<prefix><name>" when the element has an id and that name is required; else empty.
    Core::CCharString RequiredSubObjectName(const Containers::IConstNamedAttributes& attributes,
                                            const char* prefix, const char* name) const;
    // Publishes a boolean switch of an object as "<id>.<prefix><name>" when that is required,
    // its value texts given; make wraps the object's getter and setter with the description.
    using SwitchMaker =
        std::function<DataModel::ICaptureParam*(const DataModel::Objects::IConstParamInfo&)>;
    bool PublishSwitch(const Containers::IConstNamedAttributes& attributes, const char* prefix,
                       const char* name, bool on, const char* texts, const SwitchMaker& make);
    // A number or constant formula that must be finite; false (reported) otherwise.
    bool ReadBound(const Containers::IConstNamedAttributes& attributes, const char* name,
                   double& value);
    // The dynamic value texts of a parameter whose list or format may change at run time.
    bool ReadDynamicValueTexts(DataModel::Objects::IParamInfo& info,
                               const Containers::IConstNamedAttributes& attributes,
                               const char* prefix, const Core::CCharString& enumValuesName,
                               const Core::CCharString& valueFormatName, bool maxGiven);

    void Log(int type, const char* text) const;
    bool ReadIdPair(const Containers::IConstNamedAttributes& attributes, const char* first,
                    const char* second, const char* message, const char*& firstValue,
                    const char*& secondValue) const;
    // Reset, root "MODEL", this pass's handlers, the variables: what precedes each parse.
    void PreparePass(void (CSkinModelFactory::*registerHandlers)());
    bool EndModel();
    void RegisterModelActionFactories();
    // The steps of the build sequence.
    bool PublishInOuterModel();
    bool PreCompileCollections();
    // After the pre-compilation: every prototype item is disconnected, then deleted.
    void DiscardPrototypes();
    bool PreCompileScriptModel(IAppScriptEngine& engine);
    bool StoreObjects();

    std::unique_ptr<CModelState> m_initialState;
    TCommandList<LinkCommand> m_preLinkCommands;
    std::vector<DataModel::IConstCollection*> m_pendingCollections;
    TCommandList<Core::ICommand> m_collectionCountCommands;
    TCommandList<LinkCommand> m_linkCommands;
    std::vector<int> m_linkLines; // the reader's line when each link command was queued
    int m_runningLinkLine = 0;
    TCommandList<LinkCommand> m_postBuildCommands;
    CSkinModelExposure m_persistentObjects{false};
    Core::IMessageLog* m_log;
    CSkinParser* m_reader;
    ISkinModel* m_targetModel;
    ISkinModel* m_outerModel = nullptr;
    IAppObjectsDictionary* m_objects = nullptr;
    ISkinModelExposure* m_requiredObjects = nullptr;
    ISkinModelExposure* m_exposedObjects = nullptr;
    bool m_preParsed = false;
    int m_importFlags = 0;
    Containers::CNamedAttributes m_variables;
    std::map<Core::CCharString, int> m_scriptSections;
    CCustomActionFactoriesMap m_customActions;
    CCustomActionFactoriesMap m_modelActions;
    bool m_enableAfterBuild = true;
    Core::ICapture* m_uiHost = nullptr;
    bool m_preCompileOnly = false;
    bool m_buildAtDocumentEnd = false;
    std::shared_ptr<const bool> m_alive;
    // The worker documents being loaded by the loaders above this one, outermost first.
    static constexpr std::size_t kMaxWorkerNesting = 8;
    std::vector<std::string> m_workerDocuments;
    Runtime::CTargetWatcher* m_targetWatcher = nullptr; // the target model's
    CGroupNesting* m_groupNesting = nullptr;            // the target model's
    // The COLLECTION or FOREACH whose element is open (the model owns both).
    CSkinCollection* m_pendingCollection = nullptr;
    CForEachSkinCollection* m_pendingForEach = nullptr;
};

} // namespace Tovik::AppEngine
