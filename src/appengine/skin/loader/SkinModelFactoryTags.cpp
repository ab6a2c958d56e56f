// Which handler of the model loader serves each model element in each pass.

#include "appengine/skin/loader/ModelTags.h"
#include "appengine/skin/loader/SkinModelFactory.h"

#include <iterator>

namespace Tovik::AppEngine {

// One row per model element: the begin and end handlers of the pre-parse pass and of the build
// pass. A null handler is not registered, so the reader skips the element (silently in the
// pre-parse pass, with "Skipping '<tag>': unknown tag" in the build pass).
struct CSkinModelFactory::CElementHandlers {
    const char* tag;
    BeginHandler preParseBegin;
    EndHandler preParseEnd;
    BeginHandler buildBegin;
    EndHandler buildEnd;
};

#define TOVIK_MODEL_ROW(index) kModelTags[index], nullptr, nullptr, nullptr, nullptr

const CSkinModelFactory::CElementHandlers CSkinModelFactory::kElementHandlers[] = {
    {kModelTags[kModelElement], &CSkinModelFactory::PreParseModelName, nullptr,
     &CSkinModelFactory::StartModel, &CSkinModelFactory::EndModel},
    {kModelTags[kParamElement], &CSkinModelFactory::PreParseObject, nullptr,
     &CSkinModelFactory::StartParam, nullptr},
    {kModelTags[kParamAnimatorElement], &CSkinModelFactory::PreParseParamSource, nullptr,
     &CSkinModelFactory::StartParamAnimator, nullptr},
    {kModelTags[kCurveElement], &CSkinModelFactory::PreParseObject, nullptr, nullptr, nullptr},
    {kModelTags[kSurfaceElement], &CSkinModelFactory::PreParseObject, nullptr, nullptr, nullptr},
    {kModelTags[kStringElement], &CSkinModelFactory::PreParseObject, nullptr,
     &CSkinModelFactory::StartString, nullptr},
    {kModelTags[kPropertyElement], &CSkinModelFactory::PreParseObject, nullptr,
     &CSkinModelFactory::StartProperty, nullptr},
    {kModelTags[kGroupElement], &CSkinModelFactory::PreParseGroup, nullptr, nullptr, nullptr},
    {TOVIK_MODEL_ROW(kFormulaCurveElement)},
    {kModelTags[kCurveFromParamOverTimeElement], &CSkinModelFactory::PreParseParamSource, nullptr,
     nullptr, nullptr},
    {TOVIK_MODEL_ROW(kFormulaParamElement)},
    {TOVIK_MODEL_ROW(kFormulaSurfaceElement)},
    {kModelTags[kSurfaceFromCurveOverTimeElement], &CSkinModelFactory::PreParseCurveSource, nullptr,
     nullptr, nullptr},
    {kModelTags[kPersistentObjectsElement], &CSkinModelFactory::PreParseObjectLists, nullptr,
     &CSkinModelFactory::StartPersistentObjects, nullptr},
    {kModelTags[kExposedObjectsElement], &CSkinModelFactory::PreParseExposedObjects, nullptr,
     nullptr, nullptr},
    {kModelTags[kRequiredObjectsElement], &CSkinModelFactory::PreParseObjectLists, nullptr, nullptr,
     nullptr},
    {kModelTags[kFunctionInvokeActionElement], &CSkinModelFactory::PreParseFunctionInvokeAction,
     nullptr, nullptr, nullptr},
    {TOVIK_MODEL_ROW(kActionElement)},
    {TOVIK_MODEL_ROW(kActionTriggerElement)},
    {TOVIK_MODEL_ROW(kTimerElement)},
    {kModelTags[kParamLinkElement], &CSkinModelFactory::PreParseLink, nullptr, nullptr, nullptr},
    {kModelTags[kParamMultiLinkElement], &CSkinModelFactory::PreParseMultiLink, nullptr, nullptr,
     nullptr},
    {kModelTags[kParamConnectionElement], &CSkinModelFactory::PreParseConnection, nullptr, nullptr,
     nullptr},
    {kModelTags[kParamToStringLinkElement], &CSkinModelFactory::PreParseLink, nullptr, nullptr,
     nullptr},
    {kModelTags[kParamAnimatedLinkElement], &CSkinModelFactory::PreParseLink, nullptr, nullptr,
     nullptr},
    {kModelTags[kCurveLinkElement], &CSkinModelFactory::PreParseLink, nullptr, nullptr, nullptr},
    {kModelTags[kCurveMultiLinkElement], &CSkinModelFactory::PreParseMultiLink, nullptr, nullptr,
     nullptr},
    {kModelTags[kStringLinkElement], &CSkinModelFactory::PreParseLink, nullptr, nullptr, nullptr},
    {kModelTags[kStringMultiLinkElement], &CSkinModelFactory::PreParseMultiLink, nullptr, nullptr,
     nullptr},
    {kModelTags[kSurfaceLinkElement], &CSkinModelFactory::PreParseLink, nullptr, nullptr, nullptr},
    {kModelTags[kPropertyLinkElement], &CSkinModelFactory::PreParseLink, nullptr, nullptr, nullptr},
    {TOVIK_MODEL_ROW(kCollectionElement)},
    {TOVIK_MODEL_ROW(kForEachElement)},
    {kModelTags[kScriptElement], &CSkinModelFactory::PreParseScript, nullptr, nullptr, nullptr},
    {TOVIK_MODEL_ROW(kScriptObjectClassElement)},
    {TOVIK_MODEL_ROW(kWorkerModelElement)},
    {kModelTags[kPersistentParamsElement], &CSkinModelFactory::PreParseObjectLists, nullptr,
     &CSkinModelFactory::StartPersistentObjects, nullptr},
    {kModelTags[kCurveValueParamElement], &CSkinModelFactory::PreParseCurveValueParam, nullptr,
     nullptr, nullptr},
    {kModelTags[kSurfaceValueParamElement], &CSkinModelFactory::PreParseSurfaceValueParam, nullptr,
     nullptr, nullptr},
    // The selectors are not in the tag table.
    {"CONST_PROPERTY_SELECTOR", &CSkinModelFactory::PreParseObjectLists, nullptr, nullptr, nullptr},
    {"PROPERTY_SELECTOR", &CSkinModelFactory::PreParseObjectLists, nullptr, nullptr, nullptr},
    {"CONST_STRING_SELECTOR", &CSkinModelFactory::PreParseStringSelector, nullptr, nullptr,
     nullptr},
    {"STRING_SELECTOR", &CSkinModelFactory::PreParseStringSelector, nullptr, nullptr, nullptr},
    {"CONST_PARAM_SELECTOR", &CSkinModelFactory::PreParseObjectLists, nullptr, nullptr, nullptr},
    {"PARAM_SELECTOR", &CSkinModelFactory::PreParseObjectLists, nullptr, nullptr, nullptr},
};

#undef TOVIK_MODEL_ROW

void CSkinModelFactory::RegisterPreParseHandlers() {
    m_reader->SetReportUnknownTags(false);
    for (const CElementHandlers& row : kElementHandlers) {
        if (row.preParseBegin)
            RegisterTagHandler(*m_reader, row.tag, this, row.preParseBegin);
        if (row.preParseEnd)
            RegisterTagHandler(*m_reader, row.tag, this, row.preParseEnd);
    }
}

void CSkinModelFactory::RegisterBuildHandlers() {
    m_reader->SetReportUnknownTags(true);
    for (const CElementHandlers& row : kElementHandlers) {
        if (row.buildBegin)
            RegisterTagHandler(*m_reader, row.tag, this, row.buildBegin);
        if (row.buildEnd)
            RegisterTagHandler(*m_reader, row.tag, this, row.buildEnd);
    }
}

} // namespace Tovik::AppEngine
