#pragma once

// The vocabulary of the MODEL part of a TIML document, read by index: the element names (0 to
// 38), the attribute names and keyword values the element handlers read (39 to 110) and the
// language version (111). Names compare exactly, letter case included.

namespace Tovik::AppEngine {

inline constexpr int kModelTagCount = 112;
inline constexpr int kModelElementCount = 39;
inline constexpr int kTimlVersionTag = 111;

extern const char* const kModelTags[kModelTagCount];

// The element names by their index in kModelTags.
enum EModelElement : int {
    kModelElement,
    kParamElement,
    kParamAnimatorElement,
    kCurveElement,
    kSurfaceElement,
    kStringElement,
    kPropertyElement,
    kGroupElement,
    kFormulaCurveElement,
    kCurveFromParamOverTimeElement,
    kFormulaParamElement,
    kFormulaSurfaceElement,
    kSurfaceFromCurveOverTimeElement,
    kPersistentObjectsElement,
    kExposedObjectsElement,
    kRequiredObjectsElement,
    kFunctionInvokeActionElement,
    kActionElement,
    kActionTriggerElement,
    kTimerElement,
    kParamLinkElement,
    kParamMultiLinkElement,
    kParamConnectionElement,
    kParamToStringLinkElement,
    kParamAnimatedLinkElement,
    kCurveLinkElement,
    kCurveMultiLinkElement,
    kStringLinkElement,
    kStringMultiLinkElement,
    kSurfaceLinkElement,
    kPropertyLinkElement,
    kCollectionElement,
    kForEachElement,
    kScriptElement,
    kScriptObjectClassElement,
    kWorkerModelElement,
    kPersistentParamsElement,
    kCurveValueParamElement,
    kSurfaceValueParamElement,
};

} // namespace Tovik::AppEngine
