// Which handler of the model loader serves each model element in each pass.

#include "appengine/skin/loader/ModelTags.h"
#include "appengine/skin/loader/SkinModelFactory.h"

#include <iterator>
#include <string>
#include <vector>

namespace Tovik::AppEngine {

// One row per model element: the begin and end handlers of the pre-parse pass and of the build
// pass. A null handler is not registered, so the reader skips the element (silently in the
// pre-parse pass, with "Skipping '<tag>': unknown tag" in the build pass).
struct CSkinModelFactory::CElementHandlers {
    // The name under which the row's handlers are registered with the reader. It comes from
    // kModelTags through an element index, except for the selectors, which spell it out in the
    // table.
    const char* tag;
    // Null for timers, script object classes and worker models, which therefore take no part in
    // the pre-parse pass.
    BeginHandler preParseBegin;
    // Set only for the collection and for-each elements, whose pre-parse handlers work as a begin
    // and end pair around the elements nested in them.
    EndHandler preParseEnd;
    // Null only for the required objects element, whose lists are handled in the pre-parse pass
    // alone.
    BeginHandler buildBegin;
    // Set for the model, collection and for-each elements. The model's is EndModel, which can
    // start the build sequence: by the time an end tag is reached, the handlers of the nested
    // elements have already run and queued their commands.
    EndHandler buildEnd;
};

// Both registration functions and RegisteredElementTags read this table, so a new element needs
// only a row here, with its handlers in the order of the struct's fields: pre-parse begin and end,
// then build begin and end. Handlers can be shared between rows. The persistent objects and
// persistent params elements have the same pair, and the link elements mostly differ only in their
// build handler, with PreParseLink or PreParseMultiLink in front.
const CSkinModelFactory::CElementHandlers CSkinModelFactory::kElementHandlers[] = {
    {kModelTags[kModelElement], &CSkinModelFactory::PreParseModelName, nullptr,
     &CSkinModelFactory::StartModel, &CSkinModelFactory::EndModel},
    {kModelTags[kParamElement], &CSkinModelFactory::PreParseObject, nullptr,
     &CSkinModelFactory::StartParam, nullptr},
    {kModelTags[kParamAnimatorElement], &CSkinModelFactory::PreParseParamSource, nullptr,
     &CSkinModelFactory::StartParamAnimator, nullptr},
    {kModelTags[kCurveElement], &CSkinModelFactory::PreParseObject, nullptr,
     &CSkinModelFactory::StartCurve, nullptr},
    {kModelTags[kSurfaceElement], &CSkinModelFactory::PreParseObject, nullptr,
     &CSkinModelFactory::StartSurface, nullptr},
    {kModelTags[kStringElement], &CSkinModelFactory::PreParseObject, nullptr,
     &CSkinModelFactory::StartString, nullptr},
    {kModelTags[kPropertyElement], &CSkinModelFactory::PreParseObject, nullptr,
     &CSkinModelFactory::StartProperty, nullptr},
    {kModelTags[kGroupElement], &CSkinModelFactory::PreParseGroup, nullptr,
     &CSkinModelFactory::StartGroup, nullptr},
    {kModelTags[kFormulaCurveElement], &CSkinModelFactory::PreParseFormulaCurve, nullptr,
     &CSkinModelFactory::StartFormulaCurve, nullptr},
    {kModelTags[kCurveFromParamOverTimeElement], &CSkinModelFactory::PreParseParamSource, nullptr,
     &CSkinModelFactory::StartCurveFromParamOverTime, nullptr},
    {kModelTags[kFormulaParamElement], &CSkinModelFactory::PreParseFormulaParam, nullptr,
     &CSkinModelFactory::StartFormulaParam, nullptr},
    {kModelTags[kFormulaSurfaceElement], &CSkinModelFactory::PreParseFormulaSurface, nullptr,
     &CSkinModelFactory::StartFormulaSurface, nullptr},
    {kModelTags[kSurfaceFromCurveOverTimeElement], &CSkinModelFactory::PreParseCurveSource, nullptr,
     &CSkinModelFactory::StartSurfaceFromCurveOverTime, nullptr},
    {kModelTags[kPersistentObjectsElement], &CSkinModelFactory::PreParseObjectLists, nullptr,
     &CSkinModelFactory::StartPersistentObjects, nullptr},
    {kModelTags[kExposedObjectsElement], &CSkinModelFactory::PreParseExposedObjects, nullptr,
     &CSkinModelFactory::StartExposedObjects, nullptr},
    {kModelTags[kRequiredObjectsElement], &CSkinModelFactory::PreParseObjectLists, nullptr, nullptr,
     nullptr},
    {kModelTags[kFunctionInvokeActionElement], &CSkinModelFactory::PreParseFunctionInvokeAction,
     nullptr, &CSkinModelFactory::StartFunctionInvokeAction, nullptr},
    {kModelTags[kActionElement], &CSkinModelFactory::PreParseAction, nullptr,
     &CSkinModelFactory::StartAction, nullptr},
    {kModelTags[kActionTriggerElement], &CSkinModelFactory::PreParseActionTrigger, nullptr,
     &CSkinModelFactory::StartActionTrigger, nullptr},
    {kModelTags[kTimerElement], nullptr, nullptr, &CSkinModelFactory::StartTimer, nullptr},
    {kModelTags[kParamLinkElement], &CSkinModelFactory::PreParseLink, nullptr,
     &CSkinModelFactory::StartParamLink, nullptr},
    {kModelTags[kParamMultiLinkElement], &CSkinModelFactory::PreParseMultiLink, nullptr,
     &CSkinModelFactory::StartParamMultiLink, nullptr},
    {kModelTags[kParamConnectionElement], &CSkinModelFactory::PreParseConnection, nullptr,
     &CSkinModelFactory::StartParamConnection, nullptr},
    {kModelTags[kParamToStringLinkElement], &CSkinModelFactory::PreParseLink, nullptr,
     &CSkinModelFactory::StartParamToStringLink, nullptr},
    {kModelTags[kParamAnimatedLinkElement], &CSkinModelFactory::PreParseLink, nullptr,
     &CSkinModelFactory::StartParamAnimatedLink, nullptr},
    {kModelTags[kCurveLinkElement], &CSkinModelFactory::PreParseLink, nullptr,
     &CSkinModelFactory::StartCurveLink, nullptr},
    {kModelTags[kCurveMultiLinkElement], &CSkinModelFactory::PreParseMultiLink, nullptr,
     &CSkinModelFactory::StartCurveMultiLink, nullptr},
    {kModelTags[kStringLinkElement], &CSkinModelFactory::PreParseLink, nullptr,
     &CSkinModelFactory::StartStringLink, nullptr},
    {kModelTags[kStringMultiLinkElement], &CSkinModelFactory::PreParseMultiLink, nullptr,
     &CSkinModelFactory::StartStringMultiLink, nullptr},
    {kModelTags[kSurfaceLinkElement], &CSkinModelFactory::PreParseLink, nullptr,
     &CSkinModelFactory::StartSurfaceLink, nullptr},
    {kModelTags[kPropertyLinkElement], &CSkinModelFactory::PreParseLink, nullptr,
     &CSkinModelFactory::StartPropertyLink, nullptr},
    {kModelTags[kCollectionElement], &CSkinModelFactory::OnPreParseCollection,
     &CSkinModelFactory::EndPreParseCollection, &CSkinModelFactory::StartCollection,
     &CSkinModelFactory::EndCollection},
    {kModelTags[kForEachElement], &CSkinModelFactory::OnPreParseForEach,
     &CSkinModelFactory::EndPreParseForEach, &CSkinModelFactory::StartForEach,
     &CSkinModelFactory::EndForEach},
    {kModelTags[kScriptElement], &CSkinModelFactory::PreParseRequiredIds, nullptr,
     &CSkinModelFactory::StartScript, nullptr},
    {kModelTags[kScriptObjectClassElement], nullptr, nullptr,
     &CSkinModelFactory::StartScriptObjectClass, nullptr},
    {kModelTags[kWorkerModelElement], nullptr, nullptr, &CSkinModelFactory::StartWorkerModel,
     nullptr},
    {kModelTags[kPersistentParamsElement], &CSkinModelFactory::PreParseObjectLists, nullptr,
     &CSkinModelFactory::StartPersistentObjects, nullptr},
    {kModelTags[kCurveValueParamElement], &CSkinModelFactory::PreParseCurveValueParam, nullptr,
     &CSkinModelFactory::StartCurveValueParam, nullptr},
    {kModelTags[kSurfaceValueParamElement], &CSkinModelFactory::PreParseSurfaceValueParam, nullptr,
     &CSkinModelFactory::StartSurfaceValueParam, nullptr},
    // The selectors are not in the tag table.
    {"CONST_PROPERTY_SELECTOR", &CSkinModelFactory::PreParseObjectLists, nullptr,
     &CSkinModelFactory::StartConstPropertySelector, nullptr},
    {"PROPERTY_SELECTOR", &CSkinModelFactory::PreParseObjectLists, nullptr,
     &CSkinModelFactory::StartPropertySelector, nullptr},
    {"CONST_STRING_SELECTOR", &CSkinModelFactory::PreParseStringSelector, nullptr,
     &CSkinModelFactory::StartConstStringSelector, nullptr},
    {"STRING_SELECTOR", &CSkinModelFactory::PreParseStringSelector, nullptr,
     &CSkinModelFactory::StartStringSelector, nullptr},
    {"CONST_PARAM_SELECTOR", &CSkinModelFactory::PreParseObjectLists, nullptr,
     &CSkinModelFactory::StartConstParamSelector, nullptr},
    {"PARAM_SELECTOR", &CSkinModelFactory::PreParseObjectLists, nullptr,
     &CSkinModelFactory::StartParamSelector, nullptr},
};

// Needs m_reader to be set. Reporting is turned off because a document may properly hold elements
// that have no pre-parse handler, such as timers, and those are dealt with in the build pass.
void CSkinModelFactory::RegisterPreParseHandlers() {
    m_reader->SetReportUnknownTags(false);
    for (const CElementHandlers& row : kElementHandlers) {
        // Begin and end handlers are tested and registered separately, so a row may have either,
        // both or neither. The collection row makes two calls here, the param row one and the
        // timer row none.
        if (row.preParseBegin)
            RegisterTagHandler(*m_reader, row.tag, this, row.preParseBegin);
        if (row.preParseEnd)
            RegisterTagHandler(*m_reader, row.tag, this, row.preParseEnd);
    }
}

// Lists the elements that the build pass handles, in table order. The required objects row has
// neither build handler and is left out. The condition has to agree with the two tests in
// RegisterBuildHandlers, or the list would no longer match what is registered.
std::vector<std::string> CSkinModelFactory::RegisteredElementTags() {
    std::vector<std::string> tags;
    for (const CElementHandlers& row : kElementHandlers)
        if (row.buildBegin || row.buildEnd)
            tags.emplace_back(row.tag);
    return tags;
}

// The counterpart of RegisterPreParseHandlers for the second pass. It turns reporting on
// explicitly, so the setting does not depend on whether a pre-parse came first. Like its
// counterpart it only adds handlers, and it needs m_reader to be set.
void CSkinModelFactory::RegisterBuildHandlers() {
    m_reader->SetReportUnknownTags(true);
    for (const CElementHandlers& row : kElementHandlers) {
        // For the model row this registers StartModel and the next test registers EndModel. For a
        // row such as the curve's, only the begin handler is registered and its end tag calls
        // nothing in this class.
        if (row.buildBegin)
            RegisterTagHandler(*m_reader, row.tag, this, row.buildBegin);
        if (row.buildEnd)
            RegisterTagHandler(*m_reader, row.tag, this, row.buildEnd);
    }
}

} // namespace Tovik::AppEngine
