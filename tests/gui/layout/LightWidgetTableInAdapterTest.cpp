#include "gui/layout/LightWidgetLayoutCell.h"
#include "gui/layout/WidgetLayoutCell.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "layout/TableLayoutCell.h"

#include "../lightwidgets/LightWidgetTestSupport.h"
#include "../widgets/WidgetTestSupport.h"
#include "datamodel/info/InfoTestSupport.h"
#include "gui/widgets/WidgetAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace LightWidgetTest;
namespace W = Tovik::Platform::Win;
using GUI::CLightWidgetAdapter;
using GUI::CLightWidgetLayoutCell;
using GUI::CWidgetLayoutCell;
using Layout::CLayoutOptions;
using Layout::CTableLayoutCell;
using Tovik::Testing::CNotificationCounter;

constexpr std::uint32_t kWhite = 0xFFFFFF;

struct SWidget {
    C2DSize size;
    std::uint32_t rgb;
    int hAlign = 1;
    int vAlign = 1;
};

// A light-widget tree in an adapter window at (5, 5) of a top-level window: a white root whose
// coloured children are laid out by a table (h spacing 3, v spacing 2) inside the adapter's
// widget cell (margins 4 and 6, sized from the table).
class CLightWidgetTableInAdapterTest : public WidgetTest::CFixture {
protected:
    CLightWidgetTableInAdapterTest() {
        top = WidgetTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, 300, 200);
        adapter->SetVisible(true);
        EXPECT_TRUE(adapter->CreateSystemObject(*GUI::GetWidgetOrAdapter(top)));
        adapterCell->SetAutoSize(true);
        adapterCell->AddCell(table, {}, true);
    }
    ~CLightWidgetTableInAdapterTest() override {
        adapterCell.reset();
        adapter.reset();
        W::DestroyWindow(top);
    }

    // Adds a row of coloured light widgets, children of the root, each placed by its own cell.
    std::vector<CTestLightWidget*> AddRow(const std::vector<SWidget>& widgets) {
        table->AddRow({});
        std::vector<CTestLightWidget*> row;
        for (const SWidget& spec : widgets) {
            auto* widget = new CTestLightWidget(spec.size, ToColor(spec.rgb));
            root->InsertChild(widget, true, nullptr);
            CLayoutOptions options;
            options.SetHAlign(spec.hAlign);
            options.SetVAlign(spec.vAlign);
            cells.push_back(new CLightWidgetLayoutCell(*widget, 0, 0, 0, Layout::kVerticalLayout));
            table->AddCell(cells.back(), options, true);
            row.push_back(widget);
        }
        return row;
    }

    // The colour the window system shows at a point of the adapter's client area.
    std::uint32_t ColorAt(const W::CImage& image, C2DPoint point) const {
        return image.GetPixel(5 + point.x, 5 + point.y) & 0xFFFFFFu;
    }

    // The widget's rectangle in the adapter, as the tree reports it and as the window shows it.
    void ExpectShownAt(const W::CImage& image, const CTestLightWidget& widget, std::uint32_t rgb,
                       const C2DRectangle& expected) {
        EXPECT_EQ(widget.GetPosition(), expected.GetPosition());
        EXPECT_EQ(widget.GetSize(), expected.GetSize());
        EXPECT_EQ(widget.GetScreenPosition(), C2DPoint(5 + expected.x, 5 + expected.y));
        const C2DPoint last{expected.x + expected.width - 1, expected.y + expected.height - 1};
        EXPECT_EQ(ColorAt(image, expected.GetPosition()), rgb);
        EXPECT_EQ(ColorAt(image, last), rgb);
        EXPECT_EQ(ColorAt(image, {last.x + 1, last.y + 1}), kWhite);
    }

    static SColor ToColor(std::uint32_t rgb) {
        return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                1.0};
    }

    W::HWND top = nullptr;
    CTestLightWidget* root = new CTestLightWidget({10, 10}, ToColor(kWhite));
    std::unique_ptr<CLightWidgetAdapter> adapter =
        std::make_unique<CLightWidgetAdapter>(root, true);
    std::unique_ptr<CWidgetLayoutCell> adapterCell =
        std::make_unique<CWidgetLayoutCell>(*adapter, 4, 6, 0, Layout::kVerticalLayout);
    CTableLayoutCell* table = new CTableLayoutCell(0, 0, 0, 0, 3, 2);
    std::vector<CLightWidgetLayoutCell*> cells;
};

TEST_F(CLightWidgetTableInAdapterTest, RectanglesLandWhereTheTablePutsThem) {
    const auto first = AddRow({{{20, 10}, 0xFF0000}, {{30, 14}, 0x00FF00}});
    const auto second = AddRow({{{10, 8}, 0x0000FF}, {{5, 5}, 0xFF00FF, 2, 2}});
    adapterCell->SetLayoutEnabled(true, false);
    adapterCell->SetPosition({5.0, 5.0});

    // Columns 20 and 30, rows 14 and 8: a table of 53 x 24 inside margins 4 and 6.
    EXPECT_EQ(adapter->GetSize(), C2DSize(61, 36));
    EXPECT_EQ(root->GetSize(), C2DSize(61, 36));
    EXPECT_EQ(adapter->GetPosition(), C2DPoint(5, 5));
    const W::CImage image = driver.CaptureWindow(top);
    ExpectShownAt(image, *first[0], 0xFF0000, {4, 8, 20, 10});  // centred in a 14 high row
    ExpectShownAt(image, *first[1], 0x00FF00, {27, 6, 30, 14}); // after the 3-pixel gap
    ExpectShownAt(image, *second[0], 0x0000FF, {9, 22, 10, 8}); // 16 down, centred in 20
    ExpectShownAt(image, *second[1], 0xFF00FF, {52, 25, 5, 5}); // right and bottom
    // Cell positions are measured from the top of their row.
    EXPECT_EQ(cells[3]->GetPosition(), C2DPoint(48, 3));
}

TEST_F(CLightWidgetTableInAdapterTest, AWidgetResizedFromOutsideRelaysTheTableOnce) {
    const auto first = AddRow({{{20, 10}, 0xFF0000}, {{30, 14}, 0x00FF00}});
    const auto second = AddRow({{{10, 8}, 0x0000FF}, {{5, 5}, 0xFF00FF, 2, 2}});
    adapterCell->SetLayoutEnabled(true, false);
    adapterCell->SetPosition({5.0, 5.0});

    CNotificationCounter resized(first[1]->GetSizeChangedEvent());
    CNotificationCounter adapterResized(adapter->GetSizeChangedEvent());
    first[1]->content.SetSize({40, 14});
    EXPECT_EQ(resized.count, 1);
    EXPECT_EQ(adapterResized.count, 1);
    EXPECT_EQ(cells[1]->GetSize(), C2DSize(40, 14));
    EXPECT_EQ(adapter->GetSize(), C2DSize(71, 36));
    const W::CImage image = driver.CaptureWindow(top);
    ExpectShownAt(image, *first[1], 0x00FF00, {27, 6, 40, 14});
    ExpectShownAt(image, *second[1], 0xFF00FF, {62, 25, 5, 5});

    // A hidden cell hides its widget and gives its column to the next cell of the row.
    cells[0]->SetDisplay(false);
    EXPECT_FALSE(first[0]->IsVisible());
    const W::CImage after = driver.CaptureWindow(top);
    ExpectShownAt(after, *first[1], 0x00FF00, {4, 6, 40, 14});
    EXPECT_EQ(ColorAt(after, {24, 15}), 0x00FF00u);
}

} // namespace
