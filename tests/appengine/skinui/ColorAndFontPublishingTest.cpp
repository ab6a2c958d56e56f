/*
 * Checks how a text drawer's colour channels and font properties become parameters and strings of
 * the skin model. A test first marks names as required, then calls ExposeColor or ExposeFont on
 * the model loader, and finally writes through the published object and reads the drawer back. The
 * marking must come first, because the expose calls publish just what was asked for. The shared
 * drawer is the state under test: it is changed both directly and through the wrappers.
 */
#include "appengine/skinui/publish/ExposeColorAndFont.h"

#include "../../support/AllocationCounter.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skinui/handler/FontSizes.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "core/EventProvider.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "graphics/drawing/TextDrawer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using Tovik::Core::CColor;
using Tovik::DataModel::ICaptureParam;
using Tovik::DataModel::ICaptureString;
using Tovik::Graphics::CTextDrawer;

// A constant empty text for the drawer's constructor. The tests concern colour and font alone, so
// its change event is never raised here.
class CNoText : public Tovik::Core::TIConstValue<const char*> {
public:
    Tovik::Core::IEventProvider& GetValueChangedEvent() const override { return m_changed; }
    const char* GetValue() const override { return ""; }

private:
    mutable Tovik::Core::CEventProvider m_changed;
};

class CColorAndFontPublishingTest : public ::testing::Test {
protected:
    CColorAndFontPublishingTest() {
        attributes.SetAttribute("id", "label");
        // Every test starts from size 20 and weight 600; the size and weight expectations below
        // are worked out from these.
        SetFont(20, 600);
    }

    Tovik::AppEngine::CSkinModelFactory& Loader() { return handler.GetModelLoader(); }
    // Has to run before the matching expose call, which looks the name up at that moment.
    void Refer(const char* name) { Loader().GetRequiredObjects().Expose(name); }
    template <class T>
    T* Published(const char* name) {
        return data.GetModel().GetObjects().GetTypedObject<T>(name, false);
    }
    void SetFont(int size, int weight) {
        // The font is edited on a clone and then set as a whole, so the drawer goes through its
        // normal setter.
        std::unique_ptr<Tovik::Graphics::IFont> font(drawer.GetFont().Clone());
        font->GetDescription().SetSize(size, 1);
        font->GetDescription().SetWeight(weight);
        drawer.SetFont(*font);
    }
    // The size as the drawer holds it, in device pixels, as opposed to the skin units of the
    // published parameter.
    int DeviceSize() const { return drawer.GetFont().GetDescription().GetSize(); }
    bool ExposeTextColor() {
        // The channels share one getter and setter of the drawer, so writing one of them reads the
        // colour, replaces a byte and stores the result.
        return Loader().ExposeColor("label.text_color", attributes, &drawer,
                                    &CTextDrawer::GetTextColor, &CTextDrawer::SetTextColor,
                                    nullptr);
    }

    Tovik::Test::CQueueInvoker invoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    // Declared before the model's owner: the published wrappers read it until they go.
    CNoText text;
    CTextDrawer drawer{text, false};
    Tovik::AppEngine::CGUISkinData data{nullptr, &invoker, nullptr, &log};
    Tovik::AppEngine::CSkinParser parser{&log};
    Tovik::AppEngine::CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
    Tovik::Containers::CNamedAttributes attributes;
};

TEST_F(CColorAndFontPublishingTest, ColorChannelsWriteRoundedBytesWithinRange) {
    Refer("label.text_color.r");
    attributes.SetAttribute("r.name", "Red");
    drawer.SetTextColor(CColor(128, 7, 9));
    // Callers test the colour's own name first: a channel's reference marks it too.
    EXPECT_TRUE(Loader().GetRequiredObjects().IsExposed("label.text_color"));
    ASSERT_TRUE(ExposeTextColor());
    // Red alone was referred to, so its neighbour must stay unpublished.
    EXPECT_EQ(Published<ICaptureParam>("label.text_color.g"), nullptr);
    auto* red = Published<ICaptureParam>("label.text_color.r");
    ASSERT_NE(red, nullptr);
    EXPECT_STREQ(red->GetInfo().GetName(), "Red");
    EXPECT_FLOAT_EQ(static_cast<float>(red->GetValue()), 128.0f / 255.0f);
    // The default is taken from the colour at the time of publishing, 128 / 255, and not from a
    // fixed value.
    EXPECT_FLOAT_EQ(static_cast<float>(red->GetInfo().GetDefault()), 128.0f / 255.0f);

    // A channel maps 0..1 to 0..255 with rounding: 0.5 * 255 = 127.5 gives 128, and 0.3 * 255 =
    // 76.5 gives 77. Values outside the range end at its nearer limit, and NaN, which has no
    // nearer limit, gives 0.
    const struct {
        double written;
        int stored;
    } cases[] = {{1.5, 255},
                 {-0.2, 0},
                 {0.5, 128},
                 {0.3, 77},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {1e300, 255}};
    for (const auto& c : cases) {
        // Red goes back to 200, which is no expected result, so a write that was ignored cannot
        // pass. Green and blue must come through unchanged.
        drawer.SetTextColor(CColor(200, 7, 9));
        red->SetValue(c.written);
        EXPECT_EQ(drawer.GetTextColor(), CColor(static_cast<std::uint8_t>(c.stored), 7, 9))
            << c.written;
    }
}

TEST_F(CColorAndFontPublishingTest, OnlyTheReferredFontPropertyIsPublished) {
    Refer("label.font_weight");
    ASSERT_TRUE(Loader().ExposeFont(1.0, "label", attributes, &drawer));
    for (const char* name : {"label.font_size", "label.font_style"})
        EXPECT_EQ(Published<ICaptureParam>(name), nullptr) << name;
    EXPECT_EQ(Published<ICaptureString>("label.font_face"), nullptr);

    auto* weight = Published<ICaptureParam>("label.font_weight");
    ASSERT_NE(weight, nullptr);
    EXPECT_STREQ(weight->GetInfo().GetName(), "Font Weight");
    EXPECT_EQ(weight->GetValue(), 0.0); // 600 is not bold yet
    weight->SetValue(1.0);
    EXPECT_EQ(drawer.GetFont().GetDescription().GetWeight(), 700);
    // The parameter is a switch between two weights: turning it off gives 400, not the 600 the
    // font had at first.
    weight->SetValue(0.0);
    EXPECT_EQ(drawer.GetFont().GetDescription().GetWeight(), 400);
}

TEST_F(CColorAndFontPublishingTest, FontSizesAreInSkinUnitsAndNeverUndefined) {
    Refer("label.font_size");
    Refer("label.font_face");
    Refer("flat.font_size");
    attributes.SetAttribute("font_size.max", "72");
    ASSERT_TRUE(Loader().ExposeFont(1.5, "label", attributes, &drawer));
    auto* size = Published<ICaptureParam>("label.font_size");
    ASSERT_NE(size, nullptr);
    // Reading divides by the scale and rounds. Writing the 13 back gives 13 * 1.5 = 19.5, which
    // rounds to the original 20, so this round trip does not shrink the text.
    EXPECT_EQ(size->GetValue(), 13.0); // 20 / 1.5 = 13.33
    EXPECT_EQ(size->GetInfo().GetMax(), 72.0);
    size->SetValue(13.0); // 19.5, half away from zero
    EXPECT_EQ(DeviceSize(), 20);
    size->SetValue(std::numeric_limits<double>::quiet_NaN());
    // NaN leaves the size as it was, unlike a colour channel, where it stores 0.
    EXPECT_EQ(DeviceSize(), 20);
    size->SetValue(1e300); // kept within the sizes a face can be asked for
    EXPECT_EQ(DeviceSize(), Tovik::AppEngine::kMaxFontSize);
    size->SetValue(-4.0);
    // Negative sizes stop at 0 instead of reaching the font description.
    EXPECT_EQ(DeviceSize(), 0);

    auto* face = Published<ICaptureString>("label.font_face");
    ASSERT_NE(face, nullptr);
    face->SetValue("DejaVu Serif");
    EXPECT_STREQ(drawer.GetFont().GetDescription().GetFaceName(), "DejaVu Serif");
    EXPECT_STREQ(face->GetValue(), "DejaVu Serif");

    // A scale that is not above 0 reads and writes device pixels as they are.
    SetFont(20, 400);
    // Same drawer under another id, with its size set back to 20 first. Dividing by a scale of 0
    // would make the size undefined, so no scaling takes place.
    ASSERT_TRUE(Loader().ExposeFont(0.0, "flat", attributes, &drawer));
    auto* flat = Published<ICaptureParam>("flat.font_size");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetValue(), 20.0);
    flat->SetValue(11.0);
    EXPECT_EQ(DeviceSize(), 11);
}

// Most elements of a skin are never referred to, so the path that publishes nothing must cost no
// memory. It also reports success, since nothing requested is not an error.
TEST_F(CColorAndFontPublishingTest, UnreferredOrAnonymousElementsPublishNothingAndAllocateNothing) {
    Refer("other.font_size");
    Refer("other.text_color.r");
    // Created after the references were made, so that their own allocations are not counted.
    Tovik::Testing::CAllocationCounter counter;
    EXPECT_TRUE(Loader().ExposeFont(1.0, "label", attributes, &drawer));
    // An empty and a null id both count as anonymous; neither may be used to build a property
    // name.
    EXPECT_TRUE(Loader().ExposeFont(1.0, "", attributes, &drawer));
    EXPECT_TRUE(Loader().ExposeFont(1.0, nullptr, attributes, &drawer));
    EXPECT_TRUE(ExposeTextColor());
    EXPECT_EQ(counter.GetCount(), 0u);
}

} // namespace
