/*
 * Opens the fine-edit dialog of a scratch pad through its mouse and keyboard controls and checks
 * which parameter it edits and where it appears. Each control keeps its own dialog, which stays
 * null as long as none was opened. Expected positions are points in the pad moved by the pad's
 * screen position.
 */
#include "datamodel/guiwidgets/ParamScratchPad.h"

#include "datamodel/capture/CaptureParam.h"
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"
#include "datamodel/guiwidgets/InputEventsTestSupport.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/input/Keys.h"
#include "gui/lightwidgets/LightWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ControlTest::CControlFixture;
using Tovik::Core::C2DPoint;
using Tovik::DataModel::GUIWidgets::CGUISysParamFineEditDialog;
using Tovik::DataModel::GUIWidgets::CParamScratchPad;
using Tovik::DataModel::GUIWidgets::CTestKey;

struct CScratchDialogParam : Tovik::DataModel::Objects::CCaptureParam {
    CScratchDialogParam() {
        m_info.Set(Tovik::DataModel::Objects::CParamInfo(2, 0, 1));
        SetValue(0.5);
    }
};

// A 40 x 10 pad at (30, 20) of a real window, whose fine-edit dialogs are real tool windows.
class ParamScratchPadDialog : public CControlFixture {
protected:
    void SetUp() override {
        MakeParent();
        // Set before SetHost, so the pad finds a real window behind its host from the start.
        hostWidget.handle = top;
        pad = std::make_unique<CParamScratchPad>(&x, &y, &z);
        pad->SetHost(&hostWidget, &input);
        pad->SetPosition({30, 20});
        pad->GetGraphics().SetSize({40, 10});
    }
    // The dialogs go with their pad, before the window that owns them.
    void TearDown() override {
        pad->SetHost(nullptr, nullptr);
        pad.reset();
        CControlFixture::TearDown();
    }
    C2DPoint Screen(C2DPoint inPad) const {
        const C2DPoint origin = pad->GetScreenPosition();
        return {origin.x + inPad.x, origin.y + inPad.y};
    }
    // Compares addresses, as all three parameters hold 0.5 and a value could not tell z from x or
    // y. A null dialog gives false, so the ASSERT stops the test before the dialog is used.
    static bool EditsZ(CGUISysParamFineEditDialog* dialog, const CScratchDialogParam& param) {
        return dialog != nullptr && dialog->GetEditBox().GetParamTextControl().GetParam() == &param;
    }

    // Declared before the pad, which is built on their addresses, so they would outlive it even
    // without the reset in TearDown.
    CScratchDialogParam x, y, z;
    LightWidgetTest::CFakeHostWidget hostWidget;
    LightWidgetTest::CFakeInputManager input;
    std::unique_ptr<CParamScratchPad> pad;
};

TEST_F(ParamScratchPadDialog, ZIsEditedAtTheDoubleClickOrAtThePadsCentreForE) {
    auto& mouse = pad->GetMouseControl();
    mouse.OnLeftDoubleClick(LightWidgetTest::CMouseEvent({3, 4}));
    ASSERT_TRUE(EditsZ(mouse.GetFineEditDialog(), z));
    EXPECT_EQ(mouse.GetFineEditDialog()->GetPosition(), Screen({3, 4}));

    auto& keys = pad->GetKeyboardControl();
    keys.OnKeyDown(CTestKey(Tovik::GUI::Keys::kCharacter, 'e'));
    ASSERT_TRUE(EditsZ(keys.GetFineEditDialog(), z));
    // Half of 40 x 10 is (20, 5); the earlier double-click point has no influence on the
    // keyboard's dialog.
    EXPECT_EQ(keys.GetFineEditDialog()->GetPosition(), Screen({20, 5}));
}

TEST_F(ParamScratchPadDialog, SwitchedOffNeitherControlOpensIt) {
    pad->SetFineEditDialogEnabled(false);
    pad->GetMouseControl().OnLeftDoubleClick(LightWidgetTest::CMouseEvent({3, 4}));
    pad->GetKeyboardControl().OnKeyDown(CTestKey(Tovik::GUI::Keys::kCharacter, 'E'));
    EXPECT_EQ(pad->GetMouseControl().GetFineEditDialog(), nullptr);
    EXPECT_EQ(pad->GetKeyboardControl().GetFineEditDialog(), nullptr);
}

} // namespace
