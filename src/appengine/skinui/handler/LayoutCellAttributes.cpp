/*
 * Turns the layout attributes of a skin element into settings on its cell, then binds the
 * properties the skin refers to straight to the cell's getters and setters. Values go onto the
 * cell first and are published second, so most published defaults are read back from the cell
 * itself. The cell's own attributes have to be applied before the cell is inserted, because
 * insertion multiplies the zoom into the scaling already set. Insertion then settles who owns the
 * cell, applies the placement options that the parent hands back, and makes the cell the current
 * layout parent. The scaling is cached in the current scope, so repeated readers of one element
 * get the same answer.
 */
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/handler/AttributeRules.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "core/log/MessageLog.h"
#include "core/text/StringUtils.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/wrappers/ActionWrapper.h"
#include "datamodel/wrappers/CaptureValueSubStructWrapper.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"
#include "layout/GroupLayoutCell.h"
#include "layout/LayoutOptions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

// The attributes every element that occupies space shares: the cell's own (alignment of its
// content, display, offsets, scaling, size limits), its placement in the parent (alignment,
// position, size ratio, flex), its insertion into the layout tree, and the publication of all of
// them as model objects "<id>.<property>" that formulas, scripts and links read and write.

namespace Tovik::AppEngine {

namespace {

using Core::Align::EHAlign;
using Core::Align::EVAlign;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;
using Layout::ILayoutCell;
using Layout::ILayoutOptions;
using Attributes = CSkinUIElementsHandler::Attributes;

// Kept as a double because property ranges are doubles; a double holds 2147483647 exactly.
constexpr double kIntMax = INT_MAX;

// Width and Height share one signature, as do their setters below, so a ?: can pick the side at
// run time and pass it to a wrapper as a plain function pointer.
int Width(const Core::C2DSize& size) {
    return size.width;
}
int Height(const Core::C2DSize& size) {
    return size.height;
}
// Written lengths stay within the lengths a skin can give, as read ones do: the layout adds
// them up.
int Bounded(int length) {
    // The factor 1.0 leaves the length unscaled; only the limiting done by ScaleSkinLength is
    // wanted here.
    return ScaleSkinLength(length, 1.0);
}

// Changes one side and leaves the other as it was, so a written max_width does not disturb the
// maximum height held in the same structure.
void SetWidthOf(Core::C2DSize& size, int width) {
    size.width = Bounded(width);
}
void SetHeightOf(Core::C2DSize& size, int height) {
    size.height = Bounded(height);
}
int XOf(const Core::C2DPoint& point) {
    return point.x;
}
int YOf(const Core::C2DPoint& point) {
    return point.y;
}
void SetXOf(Core::C2DPoint& point, int x) {
    point.x = Bounded(x);
}
void SetYOf(Core::C2DPoint& point, int y) {
    point.y = Bounded(y);
}

// The margins and spacing properties: an integer written saturates, as by default, and then
// stays within the lengths a skin can give.
struct SSkinLengthConverter : DataModel::DefaultGetValueConverter<int, double, int> {
    // Hides the base's static function of the same name; the wrapper finds it through the
    // converter type it is given. The double has to become an int before Bounded can take it, and
    // a plain cast of something like 1e12 would be undefined, hence the saturating step first. The
    // result is true in every case, so a written length is adjusted rather than refused.
    static bool ToSetType(double value, double fallback, int& result) {
        result = Bounded(DataModel::SaturatingTruncate<int>(value, fallback));
        return true;
    }
};

// Publishes an int getter and setter pair with the length converter above. The description passed
// in is a local of CLayoutPublisher::Param, so the wrapper must take its own copy.
template <class TSource, class TGetter, class TSetter>
DataModel::ICaptureParam* NewLengthWrapper(TSource* source, const CParamInfo& info, TGetter getter,
                                           TSetter setter) {
    auto* wrapper =
        new DataModel::TCaptureValueWrapper<TSource, IConstParamInfo, CParamInfo, int, int,
                                            SSkinLengthConverter>(source, getter, setter);
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

using SizeComponent = DataModel::TCaptureValueSubStructWrapper<ILayoutCell, IConstParamInfo,
                                                               CParamInfo, Core::C2DSize, int>;
using PointComponent = DataModel::TCaptureValueSubStructWrapper<ILayoutCell, IConstParamInfo,
                                                                CParamInfo, Core::C2DPoint, int>;
using ConstPointComponent =
    DataModel::TConstCaptureValueSubStructWrapper<ILayoutCell, IConstParamInfo, CParamInfo,
                                                  Core::C2DPoint, int>;
using ReadOnlySize = DataModel::TConstCaptureValueSubStructWrapper<ILayoutCell, IConstParamInfo,
                                                                   CParamInfo, Core::C2DSize, int>;

// The Width and Height properties: read as one side of the cell's size, written with the cell's
// one-side setter, which fixes that side (the size setter would let the layout change it back).
class CCellSideWrapper final
    : public DataModel::TWritableValueWrapper<ReadOnlySize, IConstParamInfo> {
    using Base = DataModel::TWritableValueWrapper<ReadOnlySize, IConstParamInfo>;

public:
    // The flag chooses the side that is read here and, through m_width, the side that is written,
    // so both must come from the same argument. The cell may not be null, since its size event is
    // taken at once; that event is what reports sizes changed by the layout rather than by a
    // write.
    CCellSideWrapper(ILayoutCell* cell, bool width)
        : Base(nullptr, cell, &Graphics::IConst2DSize::GetSize, width ? &Width : &Height,
               &cell->GetSizeChangedEvent())
        , m_width(width) {}

    // Converts to int with the default rules, then limits the length before it reaches the cell.
    // If the conversion refuses the value the cell stays as it is, but NotifyWritten runs in both
    // cases.
    void SetValue(double value) override {
        int side = 0;
        if (DataModel::DefaultGetValueConverter<int, double, int>::ToSetType(
                value, GetDefaultValue(), side)) {
            if (m_width)
                m_source->SetWidth(Bounded(side));
            else
                m_source->SetHeight(Bounded(side));
        }
        NotifyWritten();
    }

private:
    const bool m_width;
};

// What one published property is described by before the element's own attributes complete it.
struct SProperty {
    // Used twice: it follows the element's id in the published name, and it prefixes the
    // attributes that refine the description.
    const char* suffix;
    const char* displayName;
    // The properties here use 0 for switches, 1 for integers and enumerations, and 2 for
    // fractional values.
    int type;
    double min;
    double max;
    double defaultValue;
    // A printf format shown with "{value}", or ";"-separated value texts, or neither.
    const char* format = nullptr;
    // Takes precedence over format when both are set. The texts follow the order of the values, so
    // with "left;center;right" the value 2 shows as "right".
    const char* texts = nullptr;
    // Ranged properties also take "<suffix>.min", ".max" and ".default".
    bool ranged = true;
};

// Publishes the properties of one element in order, each only when the skin refers to its full
// name; the first refused one stops the rest (Failed() tells).
class CLayoutPublisher {
public:
    CLayoutPublisher(CSkinModelFactory& loader, const Attributes& attributes)
        : m_publisher(loader, attributes) {}

    // Once true it stays true. A property left out because the skin never refers to it does not
    // count as a failure.
    bool Failed() const { return m_failed; }

    // make(description) builds the wrapper, read-write or read-only, with a copy of the
    // description.
    template <class TMake>
    void Param(const SProperty& property, TMake make) {
        // After a failure the name is null, so make is not called and no wrapper is created for
        // the remaining properties.
        const char* name = m_failed ? nullptr : m_publisher.GetExposedName(property.suffix);
        if (!name)
            return;
        // Built in layers: the property's own range and default first, then its value texts, then
        // whatever the element's attributes override.
        CParamInfo info(property.type, property.min, property.max, property.defaultValue,
                        property.displayName);
        if (property.texts)
            info.SetValueToText(new DataModel::Objects::CEnumToText(property.texts, 0), true);
        else if (property.format)
            info.SetValueToText(new DataModel::Objects::CParamValueToText(property.format), true);
        // Has to run before make(info), because the wrapper copies the description and would miss
        // later changes.
        const bool described = property.ranged
                                   ? m_publisher.ApplyParamInfoAttributes(info, property.suffix)
                                   : m_publisher.ApplyInfoAttributes(info, property.suffix);
        // Add stands first in the condition so that the property is still published when its
        // attributes were bad; the failure then only stops the ones after it.
        m_failed = !(Add(name, make(info)) && described);
    }

    // Publishes a method without arguments under the same rules as Param. The wrapper keeps the
    // cell's address, so the cell has to outlive the published action.
    void Action(const char* suffix, ILayoutCell& cell, void (ILayoutCell::*method)()) {
        const char* name = m_failed ? nullptr : m_publisher.GetExposedName(suffix);
        if (!name)
            return;
        auto* action = new DataModel::Objects::TActionWrapper<ILayoutCell>(&cell, method);
        m_failed = !m_publisher.GetModel().AddAction(
            name, action, &m_publisher.GetLoader().GetRequiredObjects(), true);
    }

private:
    // The pointer type that make returns selects between the two Add overloads: a read-write
    // wrapper lands here, a read-only one such as ConstPointComponent in the overload below.
    bool Add(const char* name, DataModel::ICaptureParam* param) {
        return m_publisher.AddParam(name, param);
    }
    bool Add(const char* name, DataModel::IConstCaptureParam* param) {
        return m_publisher.AddConstParam(name, param);
    }

    CPropertyPublisher m_publisher;
    bool m_failed = false;
};

// The sub-structure wrappers with a copy of the description.
template <class TWrapper, class... TArguments>
TWrapper* NewDescribed(const CParamInfo& info, TArguments... arguments) {
    // Arguments are taken by value, so callers pass the addresses of cells and events, not the
    // objects themselves.
    auto* wrapper = new TWrapper(arguments...);
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

// The published range of a size: from the positive minimum (else 0) to the maximum (else the
// largest int).
double RangeMin(int minimum) {
    // An unset minimum of -1 gives 0, while 50 gives 50.
    return minimum > 0 ? minimum : 0;
}
// Only a negative maximum means no limit: -1 gives 2147483647, but 0 stays 0 and leaves a range of
// nothing but 0.
double RangeMax(int maximum) {
    return maximum < 0 ? kIntMax : maximum;
}

} // namespace

// Returns false only when the attribute or its formula could not be read, and scaling holds a
// usable number even then. A value that was read but is negative or not finite is logged and
// replaced by 1, and still counts as success. With a current scope the first result is kept, so a
// second call neither evaluates the formula nor logs the message again.
bool CSkinUIElementsHandler::ReadElementScaling(const Attributes& attributes, double& scaling) {
    CScope* scope = CurrentScope();
    if (scope && scope->scalingRead) {
        scaling = scope->scaling;
        return scope->scalingValid;
    }
    double value = 1.0;
    const bool valid = m_parser->GetDoubleAttributeOrFormula(attributes, "scaling", value);
    if (!valid) {
        // Whatever a failed read may have left in value must not be used.
        value = 1.0;
    } else if (!std::isfinite(value) || value < 0.0) {
        // A negative or endless scale would turn every length it multiplies upside down or
        // into nothing; 0 stays allowed (it collapses the element).
        if (m_log) {
            const std::string message = "Line " + std::to_string(m_parser->GetCurrentLine()) +
                                        ":'" + attributes.GetAttribute("scaling") +
                                        "' is an invalid scaling (negative or not finite).";
            m_log->LogMessage(1, message.c_str(), 0);
        }
        value = 1.0;
    }
    if (scope) {
        // Failure is remembered as well, so later callers for this element get the same false
        // together with the scaling of 1.
        scope->scalingRead = true;
        scope->scalingValid = valid;
        scope->scaling = value;
    }
    scaling = value;
    return valid;
}

// Returns false when the scaling cannot be read or a property cannot be published. The cell has
// received all its settings by then in either case; only the publishing is cut short.
bool CSkinUIElementsHandler::ApplyGroupCellAttributes(Layout::IGroupLayoutCell& cell,
                                                      const Attributes& attributes) {
    cell.SetInternalAlign(ReadHAlign(attributes, "internal_h_align"),
                          ReadVAlign(attributes, "internal_v_align"));
    // Only an explicit false hides the cell; leaving the attribute out keeps it shown.
    cell.SetDisplay(!attributes.IsAttributeFalse("display"));
    cell.SetOffset(
        {ReadSkinLength(attributes, "h_offset", 0), ReadSkinLength(attributes, "v_offset", 0)});
    double scaling = 1.0;
    const bool scalingRead = ReadElementScaling(attributes, scaling);
    // Set even after a failed read, when it is 1, so the cell does not depend on the outcome.
    cell.SetScaling(scaling);
    // -1 stands for no limit here and in the maximum below; RangeMin and RangeMax rely on that
    // when the width and height are published.
    cell.SetMinSize({ReadSkinLength(attributes, "min_width", -1),
                     ReadSkinLength(attributes, "min_height", -1)});
    cell.SetMaxSize({ReadSkinLength(attributes, "max_width", -1),
                     ReadSkinLength(attributes, "max_height", -1)});
    // Without an id there is no "<id>.<property>" name to publish under, which is not an error.
    if (!scalingRead || Core::StringUtils::IsEmpty(attributes.GetAttribute("id")))
        return scalingRead;

    // The lambdas below capture locals by reference. That works because Param calls them before it
    // returns and does not keep them; the wrappers they build hold only pointers to the cell and
    // its members.
    CLayoutPublisher publish(m_modelLoader, attributes);
    Layout::IGroupLayoutCell* group = &cell;
    // min_h_margin and max_h_margin only describe the published range; the limit on a written
    // margin comes from SSkinLengthConverter.
    publish.Param({"h_margin", "H Margin", 1,
                   static_cast<double>(attributes.GetIntAttribute("min_h_margin", -100)),
                   static_cast<double>(attributes.GetIntAttribute("max_h_margin", 100)),
                   static_cast<double>(cell.GetHMargin()), "%.0f"},
                  [&](const CParamInfo& info) {
                      return NewLengthWrapper(group, info, &Layout::IGroupLayoutCell::GetHMargin,
                                              &Layout::IGroupLayoutCell::SetHMargin);
                  });
    publish.Param({"v_margin", "V Margin", 1,
                   static_cast<double>(attributes.GetIntAttribute("min_v_margin", -100)),
                   static_cast<double>(attributes.GetIntAttribute("max_v_margin", 100)),
                   static_cast<double>(cell.GetVMargin()), "%.0f"},
                  [&](const CParamInfo& info) {
                      return NewLengthWrapper(group, info, &Layout::IGroupLayoutCell::GetVMargin,
                                              &Layout::IGroupLayoutCell::SetVMargin);
                  });
    // The alignment travels as an int from 0 to 2, so the texts must stay in the order of the
    // enumeration's values.
    publish.Param({"internal_h_align", "Internal H-Align", 1, 0, 2,
                   static_cast<double>(cell.GetHAlign()), nullptr, "left;center;right", false},
                  [&](const CParamInfo& info) {
                      return NewCaptureValueWrapper<EHAlign, int>(
                          group, info, &Layout::IGroupLayoutCell::GetHAlign,
                          &Layout::IGroupLayoutCell::SetHAlign);
                  });
    publish.Param({"internal_v_align", "Internal V-Align", 1, 0, 2,
                   static_cast<double>(cell.GetVAlign()), nullptr, "top;center;bottom", false},
                  [&](const CParamInfo& info) {
                      return NewCaptureValueWrapper<EVAlign, int>(
                          group, info, &Layout::IGroupLayoutCell::GetVAlign,
                          &Layout::IGroupLayoutCell::SetVAlign);
                  });
    // The same cell seen as ILayoutCell, the source type that the size and point wrappers are
    // declared with.
    ILayoutCell* base = &cell;
    publish.Param({"display", "Display", 0, 0, 1, cell.IsDisplayed() ? 1.0 : 0.0, nullptr,
                   "false;true", false},
                  [&](const CParamInfo& info) {
                      return NewCaptureValueWrapper<bool>(base, info, &ILayoutCell::IsDisplayed,
                                                          &ILayoutCell::SetDisplay);
                  });
    // The upper end is at least 100 but grows with the cell: a scaling of 150 gives the range 0 to
    // 150, so the default never lies outside it.
    publish.Param(
        {"scaling", "Scaling", 2, 0, std::max(100.0, cell.GetScaling()), cell.GetScaling()},
        [&](const CParamInfo& info) {
            return NewCaptureValueWrapper<double>(base, info, &ILayoutCell::GetScaling,
                                                  &ILayoutCell::SetScaling);
        });
    // Snapshots taken after the limits were set above. The published ranges and defaults keep
    // these values even if a script changes min_width or max_width later.
    const Core::C2DSize size = cell.GetSize();
    const Core::C2DSize minimum = cell.GetMinSize();
    const Core::C2DSize maximum = cell.GetMaxSize();
    publish.Param(
        {"width", "Width", 1, RangeMin(minimum.width), RangeMax(maximum.width),
         static_cast<double>(size.width), "%.0f"},
        [&](const CParamInfo& info) { return NewDescribed<CCellSideWrapper>(info, base, true); });
    publish.Param(
        {"height", "Height", 1, RangeMin(minimum.height), RangeMax(maximum.height),
         static_cast<double>(size.height), "%.0f"},
        [&](const CParamInfo& info) { return NewDescribed<CCellSideWrapper>(info, base, false); });
    // One row for each limit, so a single lambda can serve all four: maximum picks the size to
    // work on, width picks its side.
    const struct {
        const char* suffix;
        const char* name;
        bool maximum;
        bool width;
    } limits[] = {{"min_width", "Min Width", false, true},
                  {"min_height", "Min Height", false, false},
                  {"max_width", "Max Width", true, true},
                  {"max_height", "Max Height", true, false}};
    for (const auto& limit : limits) {
        const Core::C2DSize current = limit.maximum ? maximum : minimum;
        // The range starts at -1 rather than 0 so that "no limit" can be shown and written too.
        publish.Param(
            {limit.suffix, limit.name, 1, -1, kIntMax,
             static_cast<double>(limit.width ? current.width : current.height), "%.0f"},
            [&](const CParamInfo& info) {
                return NewDescribed<SizeComponent>(
                    info, base, limit.maximum ? &ILayoutCell::GetMaxSize : &ILayoutCell::GetMinSize,
                    limit.maximum ? &ILayoutCell::SetMaxSize : &ILayoutCell::SetMinSize,
                    limit.width ? &Width : &Height, limit.width ? &SetWidthOf : &SetHeightOf);
            });
    }
    // Published read-only, since the position is a result of the layout; the layout event tells
    // readers when to fetch it again.
    const Core::C2DPoint position = cell.GetPosition();
    publish.Param(
        {"h_position", "H Position", 1, 0, kIntMax, static_cast<double>(position.x), "%.0f"},
        [&](const CParamInfo& info) {
            return NewDescribed<ConstPointComponent>(info, base, &ILayoutCell::GetPosition, &XOf,
                                                     &cell.GetLayoutEvent());
        });
    publish.Param(
        {"v_position", "V Position", 1, 0, kIntMax, static_cast<double>(position.y), "%.0f"},
        [&](const CParamInfo& info) {
            return NewDescribed<ConstPointComponent>(info, base, &ILayoutCell::GetPosition, &YOf,
                                                     &cell.GetLayoutEvent());
        });
    // Writes pass through SetXOf, which limits the length and keeps the vertical offset unchanged.
    publish.Param({"h_offset", "Horizontal Offset", 1, 0, kIntMax, 0, "%.0f"},
                  [&](const CParamInfo& info) {
                      return NewDescribed<PointComponent>(info, base, &ILayoutCell::GetOffset,
                                                          &ILayoutCell::SetOffset, &XOf, &SetXOf);
                  });
    publish.Param({"v_offset", "Vertical Offset", 1, 0, kIntMax, 0, "%.0f"},
                  [&](const CParamInfo& info) {
                      return NewDescribed<PointComponent>(info, base, &ILayoutCell::GetOffset,
                                                          &ILayoutCell::SetOffset, &YOf, &SetYOf);
                  });
    publish.Action("BeginLayoutChange", cell, &ILayoutCell::BeginLayoutChange);
    publish.Action("EndLayoutChange", cell, &ILayoutCell::EndLayoutChange);
    return !publish.Failed();
}

// Adds what only a concrete group has to the shared cell attributes. Reflow, flip and spacing flex
// are set even if the shared part failed. Layout type and spacing are not read here, only
// published with the values the cell already holds.
bool CSkinUIElementsHandler::ApplyGroupLayoutAttributes(Layout::CGroupLayoutCell& cell,
                                                        const Attributes& attributes) {
    const bool applied = ApplyGroupCellAttributes(cell, attributes);
    cell.SetReflow(attributes.IsAttributeTrue("reflow"));
    cell.SetFlip(attributes.IsAttributeTrue("flip"));
    cell.SetSpacingFlex(attributes.GetDoubleAttribute("spacing_flex", 0.0));
    // The publisher below starts with a fresh failure flag, so an earlier refusal has to be
    // checked here to keep later properties from being published.
    if (!applied || Core::StringUtils::IsEmpty(attributes.GetAttribute("id")))
        return applied;

    CLayoutPublisher publish(m_modelLoader, attributes);
    Layout::CGroupLayoutCell* group = &cell;
    publish.Param({"layout_type", "Layout", 1, 0, 2, static_cast<double>(cell.GetLayoutType()),
                   nullptr, "horizontal;vertical;stack", false},
                  [&](const CParamInfo& info) {
                      return NewCaptureValueWrapper<Layout::ELayoutType, int>(
                          group, info, &Layout::CGroupLayoutCell::GetLayoutType,
                          &Layout::CGroupLayoutCell::SetLayoutType);
                  });
    publish.Param({"spacing", "Spacing", 1,
                   static_cast<double>(attributes.GetIntAttribute("min_spacing", -100)),
                   static_cast<double>(attributes.GetIntAttribute("max_spacing", 100)),
                   static_cast<double>(cell.GetSpacing()), "%.0f"},
                  [&](const CParamInfo& info) {
                      return NewLengthWrapper(group, info, &Layout::CGroupLayoutCell::GetSpacing,
                                              &Layout::CGroupLayoutCell::SetSpacing);
                  });
    publish.Param(
        {"reflow", "Reflow", 0, 0, 1, cell.IsReflow() ? 1.0 : 0.0, nullptr, "Off;On", false},
        [&](const CParamInfo& info) {
            return NewCaptureValueWrapper<bool>(group, info, &Layout::CGroupLayoutCell::IsReflow,
                                                &Layout::CGroupLayoutCell::SetReflow);
        });
    return !publish.Failed();
}

// Applies the placement to the options the parent returned for the cell. Null options, as from a
// parent that refused the cell, count as success because there is nothing to place.
bool CSkinUIElementsHandler::ApplyCellOptions(ILayoutOptions* options,
                                              const Attributes& attributes) {
    if (!options)
        return true;
    // Any other text, "center" included, leaves the alignment the options already have.
    if (attributes.HasAttributeValue("h_align", "left"))
        options->SetHAlign(Core::Align::kLeft);
    else if (attributes.HasAttributeValue("h_align", "right"))
        options->SetHAlign(Core::Align::kRight);
    if (attributes.HasAttributeValue("v_align", "top"))
        options->SetVAlign(Core::Align::kTop);
    else if (attributes.HasAttributeValue("v_align", "bottom"))
        options->SetVAlign(Core::Align::kBottom);
    // Set only when the attribute is present, so a written "0" is a real position and differs from
    // giving none.
    if (const char* text = attributes.GetAttribute("h_position"))
        options->SetHPosition(Bounded(ReadLeadingInt(text, 0)));
    if (const char* text = attributes.GetAttribute("v_position"))
        options->SetVPosition(Bounded(ReadLeadingInt(text, 0)));
    // Shared by both reads, and used only after a read that succeeded. A width or height that is
    // not a percentage sets no ratio.
    double ratio = 0.0;
    if (ReadPercentage(attributes.GetAttribute("width"), ratio))
        options->SetWidthRatio(static_cast<float>(ratio));
    if (ReadPercentage(attributes.GetAttribute("height"), ratio))
        options->SetHeightRatio(static_cast<float>(ratio));
    options->SetFlex(attributes.GetFloatAttribute("flex", 0.0f));
    if (Core::StringUtils::IsEmpty(attributes.GetAttribute("id")))
        return true;

    // These properties are bound to the options object, not to the cell, so they stay valid only
    // as long as the parent's entry for the cell does.
    CLayoutPublisher publish(m_modelLoader, attributes);
    publish.Param({"h_align", "H Align", 1, 0, 2, static_cast<double>(options->GetHAlign()),
                   nullptr, "left;center;right", false},
                  [&](const CParamInfo& info) {
                      return NewCaptureValueWrapper<EHAlign, int>(
                          options, info, &ILayoutOptions::GetHAlign, &ILayoutOptions::SetHAlign);
                  });
    publish.Param({"v_align", "V Align", 1, 0, 2, static_cast<double>(options->GetVAlign()),
                   nullptr, "top;center;bottom", false},
                  [&](const CParamInfo& info) {
                      return NewCaptureValueWrapper<EVAlign, int>(
                          options, info, &ILayoutOptions::GetVAlign, &ILayoutOptions::SetVAlign);
                  });
    publish.Param({"flex", "Flex", 2, 0, 100, options->GetFlex(), "%.0f"},
                  [&](const CParamInfo& info) {
                      return NewCaptureValueWrapper<float>(options, info, &ILayoutOptions::GetFlex,
                                                           &ILayoutOptions::SetFlex);
                  });
    return !publish.Failed();
}

// Places the cell under the current layout parent and decides who keeps it. Under an inner group
// that accepts it, the group owns it; at the top level, or when the parent refuses it or is no
// group, it is handed to the host. The result reports only whether the options could be applied
// and published: the cell is inserted and pushed even when it is false.
bool CSkinUIElementsHandler::InsertLayoutCell(ILayoutCell* cell, const Attributes& attributes) {
    ILayoutCell* parent = GetCurrentLayoutParent();
    // The root layout parent comes from outside this skin's own tree, so cells directly below it
    // are treated as top-level, just like cells without a parent.
    const bool topLevel = !parent || parent == m_initialState.rootLayoutParent;
    bool result = true;
    // Starts true without a parent, as the top-level branch below hands such a cell to the host
    // anyway.
    bool owned = !parent;
    if (auto* group = dynamic_cast<Layout::IGroupLayoutCell*>(parent)) {
        // A top-level cell belongs to the host, which detaches it from the outer parent before
        // it deletes it: the parent must not own it too.
        ILayoutOptions* options = group->AddCell(cell, Layout::CLayoutOptions(), !topLevel);
        owned = options != nullptr;
        result = ApplyCellOptions(options, attributes);
    }
    if (cell && topLevel) {
        m_host->AddRootLayoutCell(cell);
        if (!parent) {
            // Only a cell without a parent takes the host's zoom itself: a scaling of 1.5 at zoom
            // 2 becomes 3. Applying the element's scaling after this would overwrite the product
            // and lose the zoom.
            cell->SetScaling(cell->GetScaling() * m_host->GetZoom());
            AddRootLayoutCell(cell);
        }
    } else if (cell && !owned) {
        // A parent that refused the cell (a table without a row): its published properties
        // still point at it, so the host keeps it until the skin goes.
        m_host->AddRootLayoutCell(cell);
    }
    // Pushed on every path, whether or not the parent accepted the cell, so that child elements
    // nest under this one and not under its parent.
    PushLayoutParent(cell);
    return result;
}

// Adds a hidden, empty cell at the current place in the parent group, and returns null when the
// current parent is not a CGroupLayoutCell. Unlike InsertLayoutCell it does not push the cell, so
// the elements that follow still go into the same group.
Layout::ILayoutCell* CSkinUIElementsHandler::InsertAnchorCell() {
    auto* group = dynamic_cast<Layout::CGroupLayoutCell*>(GetCurrentLayoutParent());
    if (!group)
        return nullptr;
    // An empty group: the plainest cell there is.
    auto* anchor = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kHorizontalLayout);
    anchor->SetDisplay(false);
    // As InsertLayoutCell places an element's cell: a top-level one belongs to the host.
    const bool topLevel = group == m_initialState.rootLayoutParent;
    // The last argument is false at the top level, where the host takes the cell in the next step;
    // with true there it would have two owners.
    group->AddCell(anchor, Layout::CLayoutOptions(), !topLevel);
    if (topLevel)
        m_host->AddRootLayoutCell(anchor);
    // The caller gets the pointer for reference only, as the group or the host already owns the
    // cell.
    return anchor;
}

} // namespace Tovik::AppEngine
