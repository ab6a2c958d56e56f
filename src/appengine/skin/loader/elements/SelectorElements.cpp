// The selector elements: one model object that stands for one of several candidates of its kind
// (parameters, strings or custom properties), read-only or writable, chosen by the published
// "<id>.selected_index".

#include "appengine/skin/loader/ConnectCommands.h"
#include "appengine/skin/loader/IdList.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/ObjectSelectors.h"
#include "core/log/MessageLog.h"

#include <string>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;
using namespace DataModel;

namespace {

// The log is optional: without one the message is dropped, and callers still signal the failure
// through their result.
void LogError(const CSkinModelFactory& factory, const std::string& text) {
    if (Core::IMessageLog* log = factory.GetMessageLog())
        log->LogMessage(0, text.c_str(), 0);
}

// Links one candidate of a selector, refusing one that is the selector itself or selects it
// back, directly or through other selectors.
template <class TSelector, class TCandidate>
class TSelectorCandidateCommand : public TConnectCommand<TSelector, TCandidate> {
public:
    // Gives the base both AddTarget and DropTarget, so that a link made by this command can also
    // be taken back from the selector.
    TSelectorCandidateCommand(CSkinModelFactory& factory, TSelector* selector, const char* id,
                              const char* candidate, bool report)
        : TConnectCommand<TSelector, TCandidate>(factory.GetObjects(), selector,
                                                 &TSelector::AddTarget, candidate, report,
                                                 factory.GetTargetWatcher(), &TSelector::DropTarget)
        , m_factory(factory)
        , m_selector(selector)
        , m_id(id)
        , m_candidate(candidate) {}

    // The check belongs here and not in BuildSelector, because chains between selectors only come
    // into being as the links are made. If A lists B and B lists A, the first command finds no way
    // back and links B to A. The second then finds that A already selects B and is refused.
    bool Execute() override {
        // This lookup is only for the check and is made without a report. A candidate that is not
        // found gives null and goes on to the base command, which has the report setting.
        const TCandidate* source =
            m_factory.GetObjects().template GetTypedObject<TCandidate>(m_candidate.Get(), false);
        if (source && m_selector->IsSelectedBackBy(source)) {
            LogError(m_factory, std::string("Cannot add '") + m_candidate.Get() +
                                    "' to selector '" + m_id.Get() +
                                    "': it is the selector or selects it.");
            return false;
        }
        return TConnectCommand<TSelector, TCandidate>::Execute();
    }

private:
    CSkinModelFactory& m_factory;
    TSelector* m_selector;
    // The command runs after BuildSelector has returned and its list of candidate strings is gone,
    // so the texts are held in members of the command.
    CCommandText m_id;
    CCommandText m_candidate;
};

// What tells the six selector elements apart: the word of their messages, the attribute that
// lists the candidates, and how the selector joins the target model.
template <class TSelector>
struct TSelectorElement {
    const char* kind;
    // Also quoted in the error message when the list is empty, so it must be the exact attribute
    // name.
    const char* candidates;
    // A plain function pointer is enough because the lambdas capture nothing, which also lets each
    // kElement be constexpr. Each lambda picks the Add method of its own kind, since the model has
    // a separate one for every interface.
    bool (*add)(ISkinModel& model, const char* id, TSelector* selector, ISkinModelExposure* filter);
};

// The procedure every selector element follows. Creates the selector and queues one link per
// candidate (the candidates the model does not hold are reported at link time unless report is
// clear), then publishes "<id>.selected_index" when it is required. selector receives the new
// selector once all of that is done (null otherwise) and index the published index parameter.
template <class TSelector, class TCandidate>
bool BuildSelector(CSkinModelFactory& factory, const IConstNamedAttributes& attributes,
                   const TSelectorElement<TSelector>& element, bool report, TSelector*& selector,
                   TSelectedIndexWrapper<TSelector>*& index) {
    // Cleared before the first return, so that a caller can rely on null whenever the selector was
    // not completed.
    selector = nullptr;
    index = nullptr;
    const char* id = attributes.GetAttribute("id");
    if (!id || !*id) {
        LogError(factory,
                 std::string("Cannot create ") + element.kind + " selector, id field is empty.");
        return false;
    }
    ISkinModelExposure* required = &factory.GetRequiredObjects();
    // Returns true with selector still null: not being required is no failure. A caller that wants
    // to go on must test selector, not the result.
    if (!required->IsExposed(id))
        return true;
    ISkinModel& model = factory.GetTargetModel();
    auto* created = new TSelector();
    if (!element.add(model, id, created, required))
        return false;
    // The add call above has already handed the selector over, so this second registration passes
    // false for ownership.
    model.AddDisconnectableObject(created, false);

    const char* list = attributes.GetAttribute(element.candidates);
    // The selector is in the model by now. An empty list fails the element but leaves the selector
    // published without candidates, and the caller's pointer stays null.
    if (!list || !*list) {
        LogError(factory, std::string("Cannot create ") + element.kind + " selector, " +
                              element.candidates + " field is empty.");
        return false;
    }
    const std::vector<std::string> candidates = SplitIdList(list);
    // Only names are stored at this point. The candidates are looked up when the commands run, so
    // they may be declared after the selector.
    for (const std::string& candidate : candidates)
        factory.AddLinkCommand(new TSelectorCandidateCommand<TSelector, TCandidate>(
            factory, created, id, candidate.c_str(), report));
    // From here on a false result concerns the index only: the selector is complete, and the
    // caller may still add to it.
    selector = created;

    bool result = true;
    const std::string name = std::string(id) + ".selected_index";
    if (required->IsExposed(name.c_str())) {
        // The parameter keeps no choice of its own but goes through the selector's getter and
        // setter, so writing it switches the candidate.
        index = new TSelectedIndexWrapper<TSelector>(created, &TSelector::GetSelectedIndex,
                                                     &TSelector::SetSelectedIndex);
        Objects::CParamInfo& info = index->GetEditableInfo();
        info.SetName(name.c_str());
        // Reads the attributes that belong to this sub-object. The name is set before the call,
        // while the range, default and type are set after it so that they override what was read.
        result = factory.ReadSubObjectInfo(info, attributes, "selected_index");
        // The range follows the candidates whatever the element says.
        info.SetMin(-1);
        // Three candidates give a range of -1 to 2, with 0 as the first. The count becomes a
        // double before 1 is taken off, since the unsigned count would wrap round at 0.
        info.SetMax(static_cast<double>(candidates.size()) - 1);
        info.SetDefault(0);
        info.SetType(1);
        // The index is published even if its description was faulty: AddParam stands first, so an
        // earlier false cannot skip it.
        result = model.AddParam(name.c_str(), index, required, true) && result;
    }
    return result;
}

// For the selectors that need nothing beyond the common procedure. Missing candidates are always
// reported, and the two pointers are dropped because no further sub-object is built on them.
template <class TSelector, class TCandidate>
bool StartSelector(CSkinModelFactory& factory, const IConstNamedAttributes& attributes,
                   const TSelectorElement<TSelector>& element) {
    TSelector* selector = nullptr;
    TSelectedIndexWrapper<TSelector>* index = nullptr;
    return BuildSelector<TSelector, TCandidate>(factory, attributes, element, true, selector,
                                                index);
}

} // namespace

// Goes beyond the other selectors in two ways: weak_link can silence the report of missing
// candidates, and "<id>.is_target_valid" is published when it is required.
bool CSkinModelFactory::StartConstParamSelector(const IConstNamedAttributes& attributes) {
    static constexpr TSelectorElement<CConstParamSelector> kElement{
        "param", "param_ids",
        [](ISkinModel& model, const char* id, CConstParamSelector* selector,
           ISkinModelExposure* filter) {
            return model.AddConstParam(id, selector, filter, true);
        }};
    // With weak links, candidates the model does not hold are skipped silently.
    const bool report = !attributes.IsAttributeTrue("weak_link");
    CConstParamSelector* selector = nullptr;
    TSelectedIndexWrapper<CConstParamSelector>* index = nullptr;
    bool result = BuildSelector<CConstParamSelector, IConstCaptureParam>(
        *this, attributes, kElement, report, selector, index);
    // Covers both the selector that is not required, where result is true, and the one that
    // failed, where it is false.
    if (!selector)
        return result;

    // The id needs no further test: BuildSelector hands out a selector only after it has found the
    // id present and not empty.
    const std::string name = std::string(attributes.GetAttribute("id")) + ".is_target_valid";
    if (!m_requiredObjects->IsExposed(name.c_str()))
        return result;
    // Every write of the index through its parameter is announced as a change of validity too.
    auto* valid = index ? new CTargetValidWrapper(selector, &CConstParamSelector::IsTargetValid,
                                                  &index->GetValueChangedEvent(), index)
                        : new CTargetValidWrapper(selector, &CConstParamSelector::IsTargetValid);
    Objects::CParamInfo& info = valid->GetEditableInfo();
    info.SetName(name.c_str());
    result = ReadSubObjectInfo(info, attributes, "is_target_valid") && result;
    // Set after the element's own attributes have been read, so the parameter remains a 0 or 1
    // flag whatever they say.
    info.SetMin(0);
    info.SetMax(1);
    info.SetDefault(0);
    info.SetType(0);
    // Published as a const parameter, because validity follows from the selected target and is not
    // for others to write. An earlier failure of the index or of the description still makes the
    // element fail.
    return m_targetModel->AddConstParam(name.c_str(), valid, m_requiredObjects, true) && result;
}

// The writable counterpart: candidates are looked up as ICaptureParam, so one that offers only the
// const interface does not qualify. weak_link has no effect here.
bool CSkinModelFactory::StartParamSelector(const IConstNamedAttributes& attributes) {
    static constexpr TSelectorElement<CParamSelector> kElement{
        "param", "param_ids",
        [](ISkinModel& model, const char* id, CParamSelector* selector,
           ISkinModelExposure* filter) {
            return model.AddParam(id, selector, filter, true);
        }};
    return StartSelector<CParamSelector, ICaptureParam>(*this, attributes, kElement);
}

// Candidates need only the const interface, so read-only strings and writable ones can be mixed in
// one list.
bool CSkinModelFactory::StartConstStringSelector(const IConstNamedAttributes& attributes) {
    static constexpr TSelectorElement<CConstStringSelector> kElement{
        "string", "string_ids",
        [](ISkinModel& model, const char* id, CConstStringSelector* selector,
           ISkinModelExposure* filter) {
            return model.AddConstString(id, selector, filter, true);
        }};
    return StartSelector<CConstStringSelector, IConstCaptureString>(*this, attributes, kElement);
}

// Published through AddString so that it can be written to, which is why each candidate must
// itself be an ICaptureString.
bool CSkinModelFactory::StartStringSelector(const IConstNamedAttributes& attributes) {
    static constexpr TSelectorElement<CStringSelector> kElement{
        "string", "string_ids",
        [](ISkinModel& model, const char* id, CStringSelector* selector,
           ISkinModelExposure* filter) {
            return model.AddString(id, selector, filter, true);
        }};
    return StartSelector<CStringSelector, ICaptureString>(*this, attributes, kElement);
}

// The candidates come from object_ids, not from an attribute named after the kind. The messages
// still speak of a "property" selector.
bool CSkinModelFactory::StartConstPropertySelector(const IConstNamedAttributes& attributes) {
    static constexpr TSelectorElement<CConstCustomPropertySelector> kElement{
        "property", "object_ids",
        [](ISkinModel& model, const char* id, CConstCustomPropertySelector* selector,
           ISkinModelExposure* filter) {
            return model.AddConstProperty(id, selector, filter, true);
        }};
    return StartSelector<CConstCustomPropertySelector, IConstCaptureCustomProperty>(
        *this, attributes, kElement);
}

// Differs from the const form in the interface asked of the candidates and in AddProperty, which
// publishes the selector as writable.
bool CSkinModelFactory::StartPropertySelector(const IConstNamedAttributes& attributes) {
    static constexpr TSelectorElement<CCustomPropertySelector> kElement{
        "property", "object_ids",
        [](ISkinModel& model, const char* id, CCustomPropertySelector* selector,
           ISkinModelExposure* filter) {
            return model.AddProperty(id, selector, filter, true);
        }};
    return StartSelector<CCustomPropertySelector, ICaptureCustomProperty>(*this, attributes,
                                                                          kElement);
}

} // namespace Tovik::AppEngine
