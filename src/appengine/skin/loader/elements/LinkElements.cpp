// The link and connection elements, and the set-up that the three multi-links share. Each element
// creates its link at once, hands it to the target model (paused while the model is disabled) and
// queues deferred links for its ends, so that the ends may be declared anywhere in the document.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/loader/ConnectCommands.h"
#include "core/log/MessageLog.h"
#include "datamodel/capture/links/CaptureObjectLink.h"
#include "datamodel/capture/links/CaptureParamConnection.h"
#include "datamodel/capture/links/CaptureParamLink.h"
#include "datamodel/capture/links/CaptureParamToStringLink.h"
#include "datamodel/capture/links/LinkAttributes.h"
#include "datamodel/capture/links/MultipleCaptureCurveLink.h"
#include "datamodel/capture/links/MultipleCaptureParamLink.h"
#include "datamodel/capture/links/MultipleCaptureStringLink.h"
#include "datamodel/capture/time/CaptureObjectTimeLink.h"
#include "datamodel/wrappers/ModelPropertyWrappers.h"
#include "math/formula/FormulaBuilder.h"

#include <cmath>
#include <string>
#include <type_traits>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CCaptureParamConnection;
using DataModel::Objects::CCaptureParamLink;
using DataModel::Objects::CMultipleCaptureParamLink;
using DataModel::Objects::IConstParamInfo;

namespace {

// Both flags lean to the default when the attribute says something else: modification-only
// triggering needs exactly "modify", while capture forwarding stays on unless the attribute reads
// as false. MakeSingleLink and SetUpMultiLink both call this, so the two families of links read
// these attributes alike.
template <class TLink>
void ReadTriggerAndCapture(const IConstNamedAttributes& attributes, TLink& link) {
    link.m_triggerOnModificationOnly = attributes.HasAttributeValue("trigger_condition", "modify");
    link.m_forwardCapture = !attributes.IsAttributeFalse("capture_enabled");
}

// The mode switch of each link kind, as a model parameter over the link's difference mode.
template <class TLink>
DataModel::ICaptureParam* NewModeWrapper(TLink& link, const IConstParamInfo& info) {
    // The wrapper reaches the link through a bare pointer, so the link has to outlive it. The
    // callers see to this by giving the link to the model before they publish its mode, as the
    // model deletes newest first.
    auto* wrapper = new DataModel::TParamValueWrapper<TLink, bool>(&link, &TLink::IsDiffMode,
                                                                   &TLink::SetDiffMode);
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

// The source and target interfaces of a multi-link.
template <class TSource, class TTarget>
TSource* SourceOf(DataModel::TMultipleCaptureObjectLink<TSource, TTarget>*);
// These two have no body because they are only named inside decltype in SetUpMultiLink. Passing a
// pointer to a concrete link converts it to its TMultipleCaptureObjectLink base, and the deduced
// template arguments give the interfaces of its ends.
template <class TSource, class TTarget>
TTarget* TargetOf(DataModel::TMultipleCaptureObjectLink<TSource, TTarget>*);

// The bound is on only when the attribute is there and reads as a number. A bound that is not a
// number ("nan") compares false with every value: it would filter nothing, yet a bound that is
// on makes full updates skip the targets that are also sources, so it counts as absent.
template <class TEnable, class TSet>
void ReadTriggerBound(const IConstNamedAttributes& attributes, const char* name,
                      CMultipleCaptureParamLink& link, TEnable enable, TSet set) {
    // Presence is tested apart from the value, because 0 is a usable bound: trigger_min="0"
    // switches the bound on at 0, while a missing attribute leaves the link's bound untouched.
    if (!attributes.GetAttribute(name))
        return;
    const float value = attributes.GetFloatAttribute(name, 0.0f);
    if (std::isnan(value))
        return;
    (link.*enable)(true);
    (link.*set)(value);
}

// The part every single link shares: nothing when an end is missing (reported); else the new
// link, given to the model with its source and target queued, in that order, and its trigger and
// capture flags read.
template <class TSource, class TTarget, class TMake>
auto MakeSingleLink(CSkinModelFactory& factory, const IConstNamedAttributes& attributes, TMake make)
    -> decltype(make()) {
    using TLink = std::remove_pointer_t<decltype(make())>;
    const char* from = nullptr;
    const char* to = nullptr;
    // The ids are read before anything is created, so a failure here leaves no link in the model
    // and no command in the queue.
    if (!factory.ReadLinkIds(attributes, from, to))
        return nullptr;
    TLink* link = make();
    // From here on the model holds the link, so the pointer returned below is borrowed and callers
    // must not delete it, even when a later attribute fails.
    factory.GetTargetModel().AddPausableObject(link, true);
    Runtime::CTargetWatcher* watcher = factory.GetTargetWatcher();
    // The end interfaces are named by the caller since they decide what kind of object the id may
    // refer to; the lookup waits until the queued command runs.
    factory.AddLinkCommand(
        NewConnectCommand<TSource>(factory.GetObjects(), link, &TLink::SetSource, from, watcher));
    factory.AddLinkCommand(
        NewConnectCommand<TTarget>(factory.GetObjects(), link, &TLink::SetTarget, to, watcher));
    ReadTriggerAndCapture(attributes, *link);
    return link;
}

} // namespace

// The switch starts from the link's present state, so the caller must apply the "mode" attribute
// with SetDiffMode first. With mode="diff" IsDiffMode gives true, which is the second text of
// "normal;diff".
template <class TLink>
bool CSkinModelFactory::PublishLinkMode(const IConstNamedAttributes& attributes, TLink& link) {
    // The wrapper converts what is written to a switch: 0 and NaN are normal, any other value
    // "diff", so no out-of-range mode reaches the link.
    return PublishSwitch(
        attributes, nullptr, "mode", link.IsDiffMode(), "normal;diff",
        [&link](const IConstParamInfo& info) { return NewModeWrapper(link, info); });
}

// The response of a parameter link: a formula of one variable wins over a response curve.
template <class TLink>
static bool ReadResponse(const IConstNamedAttributes& attributes, TLink& link,
                         Core::IMessageLog* log) {
    const char* formula = attributes.GetAttribute("formula");
    if (!formula) {
        // Without a formula this cannot fail: whatever the attribute lookup gives is passed to the
        // link.
        link.SetResponseCurve(GetResponseCurveAttribute(attributes, "response_curve"));
        return true;
    }
    const char* variable = attributes.GetAttribute("variable");
    Math::IFunction* function =
        Math::CreateFunctionFromFormula(formula, variable ? variable : "x", log);
    // A formula that does not build is an error, and "response_curve" is not tried in its place.
    // The link stays in the model without a new mapping, and the caller carries the failure in its
    // result.
    if (!function) {
        if (log)
            log->LogMessage(0, "Cannot create curve for link, invalid formula.", 0);
        return false;
    }
    // The function was built for this link alone, and nothing here keeps or deletes it after the
    // hand-over.
    link.SetMappingFunction(function, true);
    return true;
}

// The link must already be in the model when this is called, because the queued commands point at
// it and a failure does not take it back. On missing ids no end is queued and "enabled" is not
// exposed, but the trigger and capture flags are already set.
template <class TLink>
bool CSkinModelFactory::SetUpMultiLink(const IConstNamedAttributes& attributes, TLink& link) {
    using TSource = std::remove_pointer_t<decltype(SourceOf(&link))>;
    using TTarget = std::remove_pointer_t<decltype(TargetOf(&link))>;
    ReadTriggerAndCapture(attributes, link);
    const char* from = nullptr;
    const char* to = nullptr;
    if (!ReadLinkIds(attributes, from, to))
        return false;
    // Every field counts, empty ones too (they are reported when the model is linked).
    auto queue = [&](const char* list, bool sources) {
        std::string field;
        // The loop has no end condition because the terminator is handled like a separator: it
        // first queues the last field, then breaks. So "a;;b" queues "a", "" and "b", and "a;"
        // queues "a" and "".
        for (const char* p = list;; ++p) {
            if (*p != ';' && *p != '\0') {
                field += *p;
                continue;
            }
            // The remove method goes along with the add method because a multi-link has several
            // ends, and one of them must be removable by itself. The text buffer is reused for the
            // next field while the command runs later, so a command must not rely on the bare
            // pointer it is given.
            if (sources)
                AddLinkCommand(NewConnectCommand<TSource>(*m_objects, &link, &TLink::AddSource,
                                                          field.c_str(), GetTargetWatcher(),
                                                          &TLink::RemoveSource));
            else
                AddLinkCommand(NewConnectCommand<TTarget>(*m_objects, &link, &TLink::AddTarget,
                                                          field.c_str(), GetTargetWatcher(),
                                                          &TLink::RemoveTarget));
            field.clear();
            if (*p == '\0')
                break;
        }
    };
    // Sources are queued before targets, the same order as in MakeSingleLink.
    queue(from, true);
    queue(to, false);
    return ExposeEnabled(link, attributes, nullptr);
}

// The template body is visible only in this source file, so calls from other files link against
// these instances. A new kind of multi-link set up elsewhere needs its own line here.
template bool CSkinModelFactory::SetUpMultiLink(const IConstNamedAttributes&,
                                                DataModel::Objects::CMultipleCaptureParamLink&);
template bool CSkinModelFactory::SetUpMultiLink(const IConstNamedAttributes&,
                                                DataModel::Objects::CMultipleCaptureCurveLink&);
template bool CSkinModelFactory::SetUpMultiLink(const IConstNamedAttributes&,
                                                DataModel::Objects::CMultipleCaptureStringLink&);

bool CSkinModelFactory::StartParamLink(const IConstNamedAttributes& attributes) {
    auto* link = MakeSingleLink<DataModel::IConstCaptureParam, DataModel::ICaptureParam>(
        *this, attributes, [] { return new CCaptureParamLink(); });
    if (!link)
        return false;
    // This has to come before PublishLinkMode, which takes the starting state of the switch from
    // the link.
    link->SetDiffMode(attributes.HasAttributeValue("mode", "diff"));
    bool result = ReadResponse(attributes, *link, m_log);
    // The call stands left of && so that it runs even when the response has failed; swapping the
    // operands would skip the remaining set-up after the first error.
    result = ExposeReverse(*link, attributes, nullptr) && result;
    result = ExposeEnabled(*link, attributes, nullptr) && result;
    link->SetNormalized(attributes.IsAttributeTrue("normalized"));
    // The mode parameter is published only when all earlier steps succeeded. After a bad formula
    // the link still exists with its ends queued, but its mode cannot be reached as a parameter.
    if (result)
        result = PublishLinkMode(attributes, *link);
    return result;
}

bool CSkinModelFactory::StartParamConnection(const IConstNamedAttributes& attributes) {
    const char* id1 = nullptr;
    const char* id2 = nullptr;
    if (!ReadConnectionIds(attributes, id1, id2))
        return false;
    auto* connection = new CCaptureParamConnection();
    m_targetModel->AddPausableObject(connection, true);
    // Both ends are looked up as ICaptureParam, whereas a link takes its source as
    // IConstCaptureParam. A parameter that offers only the const interface therefore fits neither
    // end.
    AddLinkCommand(NewConnectCommand<DataModel::ICaptureParam>(
        *m_objects, connection, &CCaptureParamConnection::SetFirstParam, id1, GetTargetWatcher()));
    AddLinkCommand(NewConnectCommand<DataModel::ICaptureParam>(
        *m_objects, connection, &CCaptureParamConnection::SetSecondParam, id2, GetTargetWatcher()));
    connection->SetResponseCurve(GetResponseCurveAttribute(attributes, "response_curve"));
    connection->SetDiffMode(attributes.HasAttributeValue("mode", "diff"));
    // The constraint is on unless the attribute reads as false.
    connection->SetConstraint(!attributes.IsAttributeFalse("constraint"));
    bool result = ExposeReverse(*connection, attributes, nullptr);
    result = ExposeEnabled(*connection, attributes, nullptr) && result;
    connection->SetNormalized(attributes.IsAttributeTrue("normalized"));
    if (result)
        result = PublishLinkMode(attributes, *connection);
    return result;
}

bool CSkinModelFactory::StartParamToStringLink(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CCaptureParamToStringLink;
    auto* link = MakeSingleLink<DataModel::IConstCaptureParam, DataModel::ICaptureString>(
        *this, attributes, [] { return new CCaptureParamToStringLink(); });
    if (!link)
        return false;
    const bool result = ExposeEnabled(*link, attributes, nullptr);
    // The text conversion is read first and the earlier result tested after it, so a failed
    // "enabled" does not keep the converter from being set up.
    return ReadParamDataToText(link->m_converter, attributes, nullptr) && result;
}

bool CSkinModelFactory::StartParamAnimatedLink(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CCaptureParamTimeLink;
    System::ITimerProvider* timers = m_targetModel->GetTimerProvider();
    // The link starts with null ends, which the queued commands fill in when the model is linked.
    auto* link = MakeSingleLink<DataModel::IConstCaptureParam, DataModel::ICaptureParam>(
        *this, attributes,
        [timers] { return new CCaptureParamTimeLink(timers, nullptr, nullptr); });
    if (!link)
        return false;
    bool result = ExposeRefreshTime(*link, attributes, nullptr);
    // The value -1 stands for a missing attribute, and the link then keeps its own duration.
    // Writing duration_ms="-1" has the same effect; other numbers are passed on as they are.
    const int duration = attributes.GetIntAttribute("duration_ms", -1);
    if (duration != -1)
        link->SetDuration(duration);
    // Enabling comes after the refresh time and the duration, so both are on the link by then.
    return ExposeEnabled(*link, attributes, nullptr) && result;
}

bool CSkinModelFactory::StartStringLink(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CCaptureStringLink;
    auto* link = MakeSingleLink<DataModel::IConstCaptureString, DataModel::ICaptureString>(
        *this, attributes, [] { return new CCaptureStringLink(); });
    // A null link means that an end was missing and has been reported, so the element fails
    // without exposing anything.
    return link && ExposeEnabled(*link, attributes, nullptr);
}

bool CSkinModelFactory::StartSurfaceLink(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CCaptureSurfaceLink;
    auto* link = MakeSingleLink<DataModel::IConstCaptureSurface, DataModel::ICaptureSurface>(
        *this, attributes, [] { return new CCaptureSurfaceLink(); });
    return link && ExposeEnabled(*link, attributes, nullptr);
}

bool CSkinModelFactory::StartCurveLink(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CCaptureCurveLink;
    auto* link = MakeSingleLink<DataModel::IConstCaptureCurve, DataModel::ICaptureCurve>(
        *this, attributes, [] { return new CCaptureCurveLink(); });
    return link && ExposeEnabled(*link, attributes, nullptr);
}

bool CSkinModelFactory::StartPropertyLink(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CCaptureCustomPropertyLink;
    auto* link =
        MakeSingleLink<DataModel::IConstCaptureCustomProperty, DataModel::ICaptureCustomProperty>(
            *this, attributes, [] { return new CCaptureCustomPropertyLink(); });
    return link && ExposeEnabled(*link, attributes, nullptr);
}

bool CSkinModelFactory::StartParamMultiLink(const IConstNamedAttributes& attributes) {
    auto* link = new CMultipleCaptureParamLink();
    m_targetModel->AddPausableObject(link, true);
    // The result is kept instead of returned at once, so the remaining attributes are still
    // applied to a link whose ends were missing.
    bool result = SetUpMultiLink(attributes, *link);
    result = ReadResponse(attributes, *link, m_log) && result;
    link->SetMuxFunction(GetMuxFunction(attributes));
    link->SetNormalized(attributes.IsAttributeTrue("normalized"));
    result = ExposeReverse(*link, attributes, nullptr) && result;
    // The two bounds are independent: with trigger_min="0.2" and no trigger_max only the lower one
    // is switched on. An ignored bound does not make the element fail.
    ReadTriggerBound(attributes, "trigger_min", *link,
                     &CMultipleCaptureParamLink::SetTriggerMinEnabled,
                     &CMultipleCaptureParamLink::SetTriggerMin);
    ReadTriggerBound(attributes, "trigger_max", *link,
                     &CMultipleCaptureParamLink::SetTriggerMaxEnabled,
                     &CMultipleCaptureParamLink::SetTriggerMax);
    return result;
}

bool CSkinModelFactory::StartStringMultiLink(const IConstNamedAttributes& attributes) {
    auto* link = new DataModel::Objects::CMultipleCaptureStringLink();
    m_targetModel->AddPausableObject(link, true);
    const bool result = SetUpMultiLink(attributes, *link);
    // The attribute is passed on as it is, null when missing, and also when the set-up above
    // failed.
    link->SetSeparator(attributes.GetAttribute("separator"));
    return result;
}

} // namespace Tovik::AppEngine
