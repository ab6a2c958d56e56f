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
    {kModelTags[kModelElement], nullptr, nullptr, nullptr, &CSkinModelFactory::EndModel},
    {TOVIK_MODEL_ROW(kParamElement)},
    {TOVIK_MODEL_ROW(kParamAnimatorElement)},
    {TOVIK_MODEL_ROW(kCurveElement)},
    {TOVIK_MODEL_ROW(kSurfaceElement)},
    {TOVIK_MODEL_ROW(kStringElement)},
    {TOVIK_MODEL_ROW(kPropertyElement)},
    {TOVIK_MODEL_ROW(kGroupElement)},
    {TOVIK_MODEL_ROW(kFormulaCurveElement)},
    {TOVIK_MODEL_ROW(kCurveFromParamOverTimeElement)},
    {TOVIK_MODEL_ROW(kFormulaParamElement)},
    {TOVIK_MODEL_ROW(kFormulaSurfaceElement)},
    {TOVIK_MODEL_ROW(kSurfaceFromCurveOverTimeElement)},
    {TOVIK_MODEL_ROW(kPersistentObjectsElement)},
    {TOVIK_MODEL_ROW(kExposedObjectsElement)},
    {TOVIK_MODEL_ROW(kRequiredObjectsElement)},
    {TOVIK_MODEL_ROW(kFunctionInvokeActionElement)},
    {TOVIK_MODEL_ROW(kActionElement)},
    {TOVIK_MODEL_ROW(kActionTriggerElement)},
    {TOVIK_MODEL_ROW(kTimerElement)},
    {TOVIK_MODEL_ROW(kParamLinkElement)},
    {TOVIK_MODEL_ROW(kParamMultiLinkElement)},
    {TOVIK_MODEL_ROW(kParamConnectionElement)},
    {TOVIK_MODEL_ROW(kParamToStringLinkElement)},
    {TOVIK_MODEL_ROW(kParamAnimatedLinkElement)},
    {TOVIK_MODEL_ROW(kCurveLinkElement)},
    {TOVIK_MODEL_ROW(kCurveMultiLinkElement)},
    {TOVIK_MODEL_ROW(kStringLinkElement)},
    {TOVIK_MODEL_ROW(kStringMultiLinkElement)},
    {TOVIK_MODEL_ROW(kSurfaceLinkElement)},
    {TOVIK_MODEL_ROW(kPropertyLinkElement)},
    {TOVIK_MODEL_ROW(kCollectionElement)},
    {TOVIK_MODEL_ROW(kForEachElement)},
    {TOVIK_MODEL_ROW(kScriptElement)},
    {TOVIK_MODEL_ROW(kScriptObjectClassElement)},
    {TOVIK_MODEL_ROW(kWorkerModelElement)},
    {TOVIK_MODEL_ROW(kPersistentParamsElement)},
    {TOVIK_MODEL_ROW(kCurveValueParamElement)},
    {TOVIK_MODEL_ROW(kSurfaceValueParamElement)},
    // The selectors are not in the tag table.
    {"CONST_PROPERTY_SELECTOR", nullptr, nullptr, nullptr, nullptr},
    {"PROPERTY_SELECTOR", nullptr, nullptr, nullptr, nullptr},
    {"CONST_STRING_SELECTOR", nullptr, nullptr, nullptr, nullptr},
    {"STRING_SELECTOR", nullptr, nullptr, nullptr, nullptr},
    {"CONST_PARAM_SELECTOR", nullptr, nullptr, nullptr, nullptr},
    {"PARAM_SELECTOR", nullptr, nullptr, nullptr, nullptr},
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
