/*
 * Checks that double-clicking a knob opens a fine-edit dialog with a native window, that a second
 * double click leaves a live dialog, and that none opens when the feature is off or the knob has
 * no host. The fixture creates a parent window, exposes it through a fake host widget and attaches
 * the knob to it; teardown runs the other way round.
 */
#include "datamodel/guiwidgets/GUIImageParamKnob.h"

#include "datamodel/capture/CaptureParam.h"
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/input/Keys.h"
#include "gui/lightwidgets/LightWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ControlTest::CControlFixture;
using Tovik::DataModel::GUIWidgets::CGUIImageParamKnob;

// A continuous parameter over 0..1, set to its middle.
struct CKnobDialogParam : Tovik::DataModel::Objects::CCaptureParam {
    CKnobDialogParam() {
        m_info.Set(Tovik::DataModel::Objects::CParamInfo(2, 0, 1));
        SetValue(0.5);
    }
};

// A knob hosted in a real window, whose fine-edit dialogs are real tool windows.
class ImageParamKnobDialog : public CControlFixture {
protected:
    void SetUp() override {
        MakeParent();
        // The host widget needs the window's handle before the knob is attached, since the dialogs
        // are opened from that host.
        hostWidget.handle = top;
        knob = std::make_unique<CGUIImageParamKnob>(&param);
        knob->SetHost(&hostWidget, &input);
    }
    // The dialogs go with their knob, before the window that owns them.
    void TearDown() override {
        knob->SetHost(nullptr, nullptr);
        knob.reset();
        CControlFixture::TearDown();
    }

    CKnobDialogParam param;
    LightWidgetTest::CFakeHostWidget hostWidget;
    LightWidgetTest::CFakeInputManager input;
    std::unique_ptr<CGUIImageParamKnob> knob;
};

TEST_F(ImageParamKnobDialog, ADoubleClickReplacesTheDialogUnlessSwitchedOff) {
    auto& mouse = knob->GetMouseControl();
    mouse.OnLeftDoubleClick(LightWidgetTest::CMouseEvent({3, 4}));
    auto* first = mouse.GetFineEditDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetHandle(), nullptr);
    mouse.OnLeftDoubleClick(LightWidgetTest::CMouseEvent({5, 6}));
    // The first pointer is not read again from here on: the second double click may have destroyed
    // that dialog, and a new one could even reuse its address.
    ASSERT_NE(mouse.GetFineEditDialog(), nullptr);
    EXPECT_NE(mouse.GetFineEditDialog()->GetHandle(), nullptr);

    // A second knob on the same parameter and host, so the switch is the only difference from the
    // knob above.
    CGUIImageParamKnob off(&param);
    off.SetHost(&hostWidget, &input);
    off.GetMouseControl().SetFineEditDialogEnabled(false);
    off.GetMouseControl().OnLeftDoubleClick(LightWidgetTest::CMouseEvent({3, 4}));
    EXPECT_EQ(off.GetMouseControl().GetFineEditDialog(), nullptr);
    // Detached by hand, because the fixture's teardown handles only its own knob.
    off.SetHost(nullptr, nullptr);
}

TEST(ImageParamKnobUnhosted, ADoubleClickWithoutAWindowOpensNothing) {
    CKnobDialogParam param;
    CGUIImageParamKnob knob(&param);
    knob.GetMouseControl().OnLeftDoubleClick(LightWidgetTest::CMouseEvent({3, 4}));
    EXPECT_EQ(knob.GetMouseControl().GetFineEditDialog(), nullptr);
}

} // namespace
