/*
 * Presents the font of a skin object as size, italic, bold and face name, and publishes those four
 * as model objects. Reads go through GetDescription to the object's current font, so no font data
 * is cached here; writes go through ChangeFont, which edits a clone and hands it back.
 * PublishFontProperties asks for each exposed name first, makes one font wrapper on the first hit,
 * and registers a separate value wrapper over it for each exposed property.
 */
#include "appengine/skinui/publish/FontWrapper.h"

#include "appengine/skinui/handler/FontSizes.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamValueToText.h"

#include <cmath>
#include <memory>

namespace Tovik::AppEngine {

using DataModel::Objects::CEnumToText;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CParamValueToText;
using DataModel::Objects::CStringInfo;

namespace {

constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;

} // namespace

CFontWrapperBase::CFontWrapperBase(double scale)
    // A scale that is not above 0 (or NaN) would divide by 0 or give NaN sizes.
    : m_scale(scale > 0.0 ? scale : 1.0) {}

const Graphics::IFontDescription* CFontWrapperBase::GetDescription() {
    const Graphics::IFont* font = GetFont();
    return font ? &font->GetDescription() : nullptr;
}

template <class TChange>
void CFontWrapperBase::ChangeFont(TChange change) {
    const Graphics::IFont* font = GetFont();
    if (!font)
        return;
    // The object's font is const here, so the edit needs a clone. SetFont receives a reference and
    // the clone dies on return, which is why the object has to copy it rather than keep its
    // address.
    const std::unique_ptr<Graphics::IFont> clone(font->Clone());
    change(clone->GetDescription());
    SetFont(*clone);
}

double CFontWrapperBase::GetFontSize() {
    const Graphics::IFontDescription* description = GetDescription();
    return description ? std::round(description->GetSize() / m_scale) : 0.0;
}

void CFontWrapperBase::SetFontSize(double size) {
    if (std::isnan(size))
        return;
    // With a scale of 1.5, a size of 11 becomes 16.5 and is stored as 17 device pixels;
    // GetFontSize then reads 17 / 1.5 = 11.33 and rounds to 11, so the skin sees the number it
    // wrote.
    const double device = std::round(size * m_scale);
    ChangeFont([device](Graphics::IFontDescription& description) {
        description.SetSize(BoundedFontSize(device), description.GetSizeMode());
    });
}

int CFontWrapperBase::IsItalic() {
    const Graphics::IFontDescription* description = GetDescription();
    return description && description->IsItalic() ? 1 : 0;
}

void CFontWrapperBase::SetItalic(int italic) {
    ChangeFont(
        [italic](Graphics::IFontDescription& description) { description.SetItalic(italic != 0); });
}

int CFontWrapperBase::IsBold() {
    const Graphics::IFontDescription* description = GetDescription();
    // Weights between the two constants read as not bold: 600 gives 0, 800 gives 1. Writing the
    // value back is not neutral, since SetBold(1) turns 800 into 700.
    return description && description->GetWeight() >= kBoldWeight ? 1 : 0;
}

void CFontWrapperBase::SetBold(int bold) {
    ChangeFont([bold](Graphics::IFontDescription& description) {
        description.SetWeight(bold != 0 ? kBoldWeight : kNormalWeight);
    });
}

const char* CFontWrapperBase::GetFaceName() {
    const Graphics::IFontDescription* description = GetDescription();
    return description ? description->GetFaceName() : "";
}

void CFontWrapperBase::SetFaceName(const char* name) {
    ChangeFont([name](Graphics::IFontDescription& description) {
        description.SetFaceName(name ? name : "");
    });
}

bool PublishFontProperties(CSkinModelFactory& loader, const char* id,
                           const Containers::IConstNamedAttributes& attributes,
                           IFontWrapperMaker& maker) {
    CPropertyPublisher publisher(loader, attributes, id);
    // Without an id no full name can be formed; having nothing to publish counts as success.
    if (!publisher.GetId())
        return true;
    // Made with the first exposed property and shared by the four.
    CFontWrapperBase* wrapper = nullptr;
    auto wrapperMade = [&] {
        if (!wrapper) {
            wrapper = maker.Make();
            // Handed over before a value wrapper is registered on it, so the model already owns it
            // if a registration fails, and nothing is deleted here.
            HandOverObject(publisher.GetModel(), wrapper);
        }
        return wrapper;
    };
    bool result = true;
    // The name lives in the publisher's storage until the next GetExposedName call, so the
    // property must be registered before the next one is looked up.
    if (const char* name = publisher.GetExposedName("font_size")) {
        CFontWrapperBase* font = wrapperMade();
        CParamInfo info(2, 0, 1638, font->GetFontSize());
        info.SetName("Font Size");
        info.SetValueToText(new CParamValueToText("%.0f"), true);
        bool published = publisher.ApplyParamInfoAttributes(info, "font_size");
        // The &= does not short-circuit: the property is registered even when reading its
        // attributes failed, and that failure still reaches the result.
        published &= publisher.AddParam(
            name, NewCaptureValueWrapper<double>(font, info, &CFontWrapperBase::GetFontSize,
                                                 &CFontWrapperBase::SetFontSize));
        result &= published;
    }
    struct SFlag {
        const char* property;
        const char* title;
        const char* texts;
        int (CFontWrapperBase::*getter)();
        void (CFontWrapperBase::*setter)(int);
    };
    // Italic and bold differ in their names, texts and accessors alone, so one body serves both.
    // The property string is used twice, as the end of the full name and as the prefix of the
    // description's attributes.
    for (const SFlag& flag : {SFlag{"font_style", "Font Style", "Normal;Italic",
                                    &CFontWrapperBase::IsItalic, &CFontWrapperBase::SetItalic},
                              SFlag{"font_weight", "Font Weight", "Normal;Bold",
                                    &CFontWrapperBase::IsBold, &CFontWrapperBase::SetBold}}) {
        const char* name = publisher.GetExposedName(flag.property);
        if (!name)
            continue;
        CFontWrapperBase* font = wrapperMade();
        CParamInfo info(1, 0, 1, (font->*flag.getter)());
        info.SetName(flag.title);
        info.SetValueToText(new CEnumToText(flag.texts), true);
        bool published = publisher.ApplyParamInfoAttributes(info, flag.property);
        published &= publisher.AddParam(
            name, NewCaptureValueWrapper<int>(font, info, flag.getter, flag.setter));
        result &= published;
    }
    if (const char* name = publisher.GetExposedName("font_face")) {
        CFontWrapperBase* font = wrapperMade();
        CStringInfo info("Font Name");
        info.SetDefault(font->GetFaceName());
        bool published = publisher.ApplyInfoAttributes(info, "font_face");
        published &= publisher.AddString(
            name, NewCaptureValueWrapper(font, info, &CFontWrapperBase::GetFaceName,
                                         &CFontWrapperBase::SetFaceName));
        result &= published;
    }
    return result;
}

} // namespace Tovik::AppEngine
