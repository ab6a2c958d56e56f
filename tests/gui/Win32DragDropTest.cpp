/*
 * Drives whole drags between two test windows with simulated mouse and keyboard input, then checks
 * what the source, the target and the data object saw. Window A's messages go through FeedSource
 * into a helper, whose TryStartDrag runs the drag loop and returns only when the drag is over.
 * Whatever must happen during a drag is therefore queued with driver.OnIdle before the move that
 * starts it. The ClipboardFormatData tests need no window: they give hand-built memory blocks to
 * the text and file list readers.
 */
#include "DragDropTestSupport.h"
#include "GuiTestSupport.h"

#include "core/Command.h"
#include "core/clipboard/ClipboardFormats.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/dnd/ClipboardFormatData.h"
#include "gui/dnd/DataObjectClipboard.h"
#include "gui/dnd/DragDropBase.h"
#include "gui/dnd/Win32DragDropHelper.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowGeometry.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Ole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace DragDropTest;
using namespace Tovik::GUI;
namespace Win = Tovik::Platform::Win;
using ECall = Win::SDragHelperCall::EKind;

namespace {

// Provider and receiver are both built with this name, which is what lets a drop find its data.
constexpr const char* kType = "Tovik gui test drag type";

// Reads the drag's data object as another program would: asks for formats by number.
class CForeignDropTarget final : public Win::IDropTarget {
public:
    // COM wants the out pointer cleared when an interface is refused.
    Win::HRESULT QueryInterface(const Win::IID&, void** object) override {
        *object = nullptr;
        return Win::E_NOINTERFACE;
    }
    Win::ULONG AddRef() override { return ++m_references; }
    // The new count is copied first, because the member is gone once the object has deleted
    // itself.
    Win::ULONG Release() override {
        const Win::ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    // Answers copy without looking at the data, so the drag can go on to Drop whatever formats it
    // carries.
    Win::HRESULT DragEnter(Win::IDataObject*, Win::DWORD, Win::POINTL,
                           Win::DWORD* effect) override {
        *effect = Win::DROPEFFECT_COPY;
        return Win::S_OK;
    }
    Win::HRESULT DragOver(Win::DWORD, Win::POINTL, Win::DWORD* effect) override {
        *effect = Win::DROPEFFECT_COPY;
        return Win::S_OK;
    }
    Win::HRESULT DragLeave() override { return Win::S_OK; }
    // Asks for the provided format twice and then for one nobody provides, which leaves three
    // results in m_answers. The repeated request shows whether the source renders its data a
    // second time.
    Win::HRESULT Drop(Win::IDataObject* data, Win::DWORD, Win::POINTL,
                      Win::DWORD* effect) override {
        for (const char* name : {kType, kType, "Tovik gui test never provided"}) {
            // The index -1 asks for the whole content, and the answer is wanted as a global memory
            // block.
            Win::FORMATETC format{
                static_cast<Win::CLIPFORMAT>(Tovik::System::GetClipboardFormatId(name)), nullptr,
                Win::DVASPECT_CONTENT, -1, Win::TYMED_HGLOBAL};
            Win::STGMEDIUM medium{};
            m_answers.push_back(data->GetData(&format, &medium));
            // A successful GetData hands the medium to the caller, who must free it; after a
            // refusal there is nothing to free.
            if (m_answers.back() == Win::S_OK)
                Win::ReleaseStgMedium(&medium);
        }
        Win32DataObjectClipboard view(data);
        m_names = Walk(view.CreateFormatsIterator());
        // Kept past the drag, as a clipboard would.
        data->AddRef();
        m_kept = data;
        *effect = Win::DROPEFFECT_COPY;
        return Win::S_OK;
    }
    // Gives back the reference that Drop took to keep the data object past the drag.
    ~CForeignDropTarget() {
        if (m_kept)
            m_kept->Release();
    }

    // Starts at one for the creator, so the test must call Release once itself, after OLE has
    // dropped its own reference.
    Win::ULONG m_references = 1;
    std::vector<Win::HRESULT> m_answers;
    std::vector<std::string> m_names;
    Win::IDataObject* m_kept = nullptr;
};

// Feeds a drag source's helper from its window's mouse messages, as a native widget feeds it;
// true when a drag ran.
bool FeedSource(CWin32DragDropHelper& helper, Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                Win::LPARAM lParam) {
    const CWin32NativeEvent native(hwnd, message, wParam, lParam);
    const CWin32MouseEvent event(native);
    // A press only prepares the helper. Each later move with the left button held asks whether the
    // drag may start, and the release ends the wait. Moves with no button held never reach the
    // helper.
    if (message == Win::WM_LBUTTONDOWN)
        helper.OnMouseDown(event);
    else if (message == Win::WM_MOUSEMOVE && (wParam & Win::MK_LBUTTON))
        return helper.TryStartDrag(event);
    else if (message == Win::WM_LBUTTONUP)
        helper.OnMouseUp();
    return false;
}

// A source window A at screen x 0-200 and a target window B at 300-500, each with a helper fed
// by its window procedure as a native widget feeds it.
class Win32DragDrop : public GuiTest::CFixture {
protected:
    // The target is registered before its helper has a window and the source after, so the fixture
    // relies on both orders working.
    Win32DragDrop() {
        a = GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, 200, 100);
        b = GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 300, 0, 200, 100);
        GuiTest::CurrentHandler() = [this](Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                                           Win::LPARAM lParam, Win::LRESULT&) {
            // Only A is fed from its messages. B hears of a drag through its drop target
            // registration, not through mouse messages.
            if (hwnd == a)
                dragsRun += FeedSource(sourceHelper, hwnd, message, wParam, lParam) ? 1 : 0;
            return false;
        };
        source.AddProvider(provider);
        source.AddResetCommand(&reset);
        target.AddReceiver(receiver, kDragDropCopy | kDragDropMove);
        sourceHelper.SetWindow(a);
        sourceHelper.AddDragSource(&source);
        targetHelper.AddDropTarget(&target);
        targetHelper.SetWindow(b);
    }
    // The helpers let go of their windows while these still exist; only then are the windows
    // destroyed. A test may already have destroyed B, hence the IsWindow check.
    ~Win32DragDrop() override {
        sourceHelper.SetWindow(nullptr);
        targetHelper.SetWindow(nullptr);
        for (Win::HWND hwnd : {a, b}) {
            if (Win::IsWindow(hwnd))
                Win::DestroyWindow(hwnd);
        }
    }

    void Count() { ++resets; }

    Win::HWND a = nullptr;
    Win::HWND b = nullptr;
    CProvider provider{{kType}};
    CReceiver receiver{kType};
    CDragDropSourceBase source;
    CDragDropTargetBase target;
    // Counts runs of the source's reset command, which follows a move but not a copy.
    int resets = 0;
    // Counts the times TryStartDrag returned true, cancelled drags included.
    int dragsRun = 0;
    Tovik::Core::TCommand<Win32DragDrop> reset{this, &Win32DragDrop::Count};
    CWin32DragDropHelper sourceHelper;
    CWin32DragDropHelper targetHelper;
};

} // namespace

TEST_F(Win32DragDrop, ADragFromOneWidgetToAnotherMovesTheDataRenderedOnce) {
    // Points are in A's client area. A lies at screen (0, 0) and B starts at x = 300, so the
    // release at (410, 40) is at (110, 40) in B.
    driver.Drag(a, {10, 10}, {410, 40}, 4);
    EXPECT_EQ(dragsRun, 1);
    EXPECT_EQ(receiver.m_received, std::string(kType) + " data");
    EXPECT_EQ(provider.m_renderings, 1);
    EXPECT_EQ(resets, 1); // moved out of the source
    EXPECT_FALSE(source.IsDragging());
    EXPECT_FALSE(target.IsDropping());

    // With Control held the same drag copies, and the source keeps its data.
    driver.SetModifiers(Win::CTestDriver::kControl);
    driver.Drag(a, {10, 10}, {410, 40}, 4);
    driver.SetModifiers(0);
    // The counters run on over both drags: a second drag and a second reception, but still only
    // the one reset from the move.
    EXPECT_EQ(dragsRun, 2);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(receiver.m_receptions, 2);
}

// The two queued steps run inside the drag loop in their order: the first brings the mouse over B,
// the second notes that the target is in use and presses Escape.
TEST_F(Win32DragDrop, EscapeCancelsTheDragAndLeavesTheTarget) {
    std::vector<std::string> seen;
    target.GetDroppedEvent().AppendListener(nullptr);
    driver.Activate(a);
    driver.MoveTo(a, {10, 10});
    driver.Press();
    driver.OnIdle([&] { driver.MoveTo(a, {410, 40}); });
    driver.OnIdle([&] {
        seen.push_back(target.IsDropping() ? "dropping" : "idle");
        driver.KeyDown(Win::VK_ESCAPE);
    });
    // Ten pixels from the press, this move starts the drag and returns only after both queued
    // steps have run. The key and the button are let go afterwards, when the loop is already over.
    driver.MoveTo(a, {20, 10});
    driver.KeyUp(Win::VK_ESCAPE);
    driver.Release();
    EXPECT_EQ(seen, std::vector<std::string>{"dropping"});
    // A cancelled drag still counts as one that ran; what shows the cancel is that nothing was
    // received or reset.
    EXPECT_EQ(dragsRun, 1);
    EXPECT_FALSE(target.IsDropping());
    EXPECT_EQ(receiver.m_receptions, 0);
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(source.IsDragging());
}

TEST_F(Win32DragDrop, HalfTheDragWidthDoesNotStartADragAndOnePixelMoreDoes) {
    // The limit is half the system's drag width to either side of the press. With a width of 4,
    // half is 2: the move to (12, 8) is still a click and the one to (13, 10) starts the drag.
    const int half = GetDpiAwareSystemMetrics(Win::SM_CXDRAG) / 2;
    driver.MoveTo(a, {10, 10});
    driver.Press();
    driver.MoveTo(a, {10 + half, 10 - half});
    EXPECT_EQ(dragsRun, 0);
    // The next move enters the drag loop, so the release that ends it has to be queued before.
    driver.OnIdle([&] { driver.Release(); });
    driver.MoveTo(a, {10 + half + 1, 10});
    EXPECT_EQ(dragsRun, 1);
}

// With no operation allowed, a move of 20 pixels starts nothing but does not use up the press
// either. Once copying is allowed, the next move starts the drag from that same press.
TEST_F(Win32DragDrop, ASourceThatRefusesLeavesThePressPendingUntilTheRelease) {
    source.SetAllowedOperations(0);
    driver.MoveTo(a, {10, 10});
    driver.Press();
    driver.MoveTo(a, {30, 10});
    EXPECT_EQ(dragsRun, 0);
    source.SetAllowedOperations(kDragDropCopy);
    driver.OnIdle([&] { driver.Release(); });
    driver.MoveTo(a, {40, 10});
    EXPECT_EQ(dragsRun, 1);
    // After a full click the move to (60, 10) comes with no button held, so no drag may start
    // although copying is allowed and the distance is large enough.
    driver.Press();
    driver.Release();
    source.SetAllowedOperations(kDragDropCopy);
    driver.MoveTo(a, {60, 10});
    EXPECT_EQ(dragsRun, 1);
}

// Three levels of support: with the newer helper interface the source sets flags and then an image
// from the window, with only the older one it sets the image alone, and with no helper it makes no
// call yet still drags.
TEST_F(Win32DragDrop, TheDragImageFollowsWhatTheShellHelperOffers) {
    struct Case {
        bool refuseSecond;
        bool failHelper;
        std::vector<ECall> calls;
    };
    const Case cases[] = {
        {false, false, {ECall::SourceFlags, ECall::SourceWindow}},
        {true, false, {ECall::SourceWindow}},
        {false, true, {}},
    };
    for (const Case& c : cases) {
        driver.RefuseDragSourceHelper2(c.refuseSecond);
        driver.FailDragDropHelper(c.failHelper);
        // The drag ends inside A, which has no drop target, so only the image setup matters here.
        driver.Drag(a, {10, 10}, {110, 10}, 2);
        std::vector<ECall> calls;
        for (const Win::SDragHelperCall& call : driver.TakeDragHelperCalls()) {
            if (call.kind == ECall::SourceFlags) {
                EXPECT_EQ(call.value, 1u);
            }
            // Other kinds of helper call may be recorded too; just those that set up the source's
            // image are compared, in their order.
            if (call.kind == ECall::SourceFlags || call.kind == ECall::SourceWindow ||
                call.kind == ECall::SourceBitmap)
                calls.push_back(call.kind);
        }
        EXPECT_EQ(calls, c.calls) << "refuse second " << c.refuseSecond;
    }
    // The last case leaves the helper failing, so both switches are put back.
    driver.RefuseDragSourceHelper2(false);
    driver.FailDragDropHelper(false);
}

TEST_F(Win32DragDrop, AnotherProgramGetsRenderedFormatsOnceAndNoOthers) {
    // A window can have only one registered drop target, so the fixture's own must leave B before
    // the foreign one can be registered.
    targetHelper.SetWindow(nullptr);
    auto* foreign = new CForeignDropTarget();
    // RegisterDragDrop needs OLE initialized on this thread. The call at the end of the test
    // balances this one.
    ASSERT_EQ(Win::OleInitialize(nullptr), Win::S_OK);
    ASSERT_EQ(Win::RegisterDragDrop(b, foreign), Win::S_OK);
    driver.Drag(a, {10, 10}, {410, 40}, 4);
    EXPECT_EQ(foreign->m_answers,
              (std::vector<Win::HRESULT>{Win::S_OK, Win::S_OK, Win::DV_E_CLIPFORMAT}));
    // One rendering although the format was asked for twice: the second answer comes from the data
    // already rendered.
    EXPECT_EQ(provider.m_renderings, 1);
    EXPECT_EQ(foreign->m_names, std::vector<std::string>{kType});
    // The kept data object outlives the drag: rendered data stays, the source is out of reach.
    Win32DataObjectClipboard later(foreign->m_kept);
    EXPECT_TRUE(later.HasFormat(kType));
    EXPECT_FALSE(later.HasFormat("Tovik gui test never provided"));
    // Revoking drops OLE's reference, and the Release after it drops the creator's. With the last
    // one the target's destructor frees the kept data object, so OLE is closed only after that.
    EXPECT_EQ(Win::RevokeDragDrop(b), Win::S_OK);
    foreign->Release();
    Win::OleUninitialize();
}

// The first queued step brings the mouse over B. The second takes the window from the helper and
// destroys it while the loop still runs, then releases the button where no target is left.
TEST_F(Win32DragDrop, TheTargetWindowGoingDuringADragReleasesEverythingOnce) {
    driver.MoveTo(a, {10, 10});
    driver.Press();
    driver.OnIdle([&] { driver.MoveTo(a, {410, 40}); });
    driver.OnIdle([&] {
        EXPECT_TRUE(target.IsDropping());
        targetHelper.SetWindow(nullptr);
        Win::DestroyWindow(b);
        // Checked before the loop goes on: taking the window away must itself end the drop,
        // without waiting for another mouse move.
        EXPECT_FALSE(target.IsDropping());
        driver.Release();
    });
    driver.MoveTo(a, {20, 10});
    EXPECT_EQ(dragsRun, 1);
    EXPECT_EQ(receiver.m_receptions, 0);
    EXPECT_FALSE(source.IsDragging());
    // Removing the last target of a helper without window is harmless.
    EXPECT_TRUE(targetHelper.RemoveDropTarget(&target));
    // The target has just been removed, so a second removal reports that nothing was found.
    EXPECT_FALSE(targetHelper.RemoveDropTarget(&target));
}

TEST(ClipboardFormatData, TextAndFileListsRoundTrip) {
    CMemoryClipboard clipboard;
    EXPECT_TRUE(Tovik::Win32::SetUnicodeText(clipboard, "gr\xC3\xBC\xC3\x9F"));
    // The four characters and the terminator make five UTF-16 units, which is 10 bytes, although
    // the UTF-8 text has six bytes before its end.
    EXPECT_EQ(clipboard.m_data[Tovik::Win32::GetUnicodeTextFormatName()].size(), 10u);
    char* text = nullptr;
    ASSERT_TRUE(Tovik::Win32::GetUnicodeText(clipboard, text));
    EXPECT_STREQ(text, "gr\xC3\xBC\xC3\x9F");
    // The readers return an array that the caller owns and must free with delete[].
    delete[] text;

    EXPECT_TRUE(Tovik::Win32::SetHDropFilePath(clipboard, "/tmp/\xC3\xA9t\xC3\xA9.wav"));
    EXPECT_TRUE(Tovik::Win32::HasHDropData(clipboard));
    char* path = nullptr;
    ASSERT_TRUE(Tovik::Win32::GetHDropFilePath(clipboard, path));
    EXPECT_STREQ(path, "/tmp/\xC3\xA9t\xC3\xA9.wav");
    delete[] path;
    // A null path or text is refused rather than stored as an empty entry.
    EXPECT_FALSE(Tovik::Win32::SetHDropFilePath(clipboard, nullptr));
    EXPECT_FALSE(Tovik::Win32::SetUnicodeText(clipboard, nullptr));
}

TEST(ClipboardFormatData, BlocksFromOtherProgramsAreReadOnlyWithinTheirSize) {
    // DROPFILES: pFiles, pt.x, pt.y, fNC, fWide; then the names.
    auto header = [](std::uint32_t offset, std::uint32_t wide) {
        // Builds the 20 bytes by hand: the offset of the names at byte 0 and the wide flag at byte
        // 16. Point and fNC stay zero.
        std::string block(20, '\0');
        std::memcpy(block.data(), &offset, 4);
        std::memcpy(block.data() + 16, &wide, 4);
        return block;
    };
    // The length is given because the literal holds zero bytes: two units for the letters and one
    // for the terminator, low byte first.
    const std::string wideName("a\0b\0\0\0", 6);
    struct Case {
        const char* what;
        std::string block;
        const char* expected; // null: refused
    };
    // A name is accepted only if the header is complete, the offset lies behind the header and
    // inside the block, and a terminator follows within the block. In the later offset case four
    // filler bytes push the name to 20 + 4 = 24, so the reader must follow the offset and not
    // assume 20.
    const Case cases[] = {
        {"narrow", header(20, 0) + std::string("C:\\x.wav\0\0", 10), "C:\\x.wav"},
        {"wide", header(20, 1) + wideName, "ab"},
        {"later offset", header(24, 1) + std::string(4, 'z') + wideName, "ab"},
        {"short header", header(20, 0).substr(0, 19), nullptr},
        {"offset in the header", header(4, 0) + std::string("x\0", 2), nullptr},
        {"offset past the end", header(400, 1) + wideName, nullptr},
        {"narrow name without end", header(20, 0) + "abc", nullptr},
        {"wide name without end", header(20, 1) + std::string("a\0b", 3), nullptr},
    };
    for (const Case& c : cases) {
        CMemoryClipboard clipboard;
        clipboard.m_data[Tovik::Win32::GetHDropFormatName()] = c.block;
        char* path = nullptr;
        const bool read = Tovik::Win32::GetHDropFilePath(clipboard, path);
        EXPECT_EQ(read, c.expected != nullptr) << c.what;
        if (read && c.expected) {
            EXPECT_STREQ(path, c.expected) << c.what;
        }
        // The pointer starts as null and delete[] of null does nothing, so refused blocks can take
        // the same way out.
        delete[] path;
    }

    // Text is read less strictly than file names: a missing terminator is no error, because the
    // end of the block ends the text as well.
    struct TextCase {
        std::string block;
        const char* expected;
    };
    const TextCase texts[] = {
        {std::string("h\0i\0", 4), "hi"},    // no terminator: the block's end
        {std::string("h\0i\0j", 5), "hi"},   // an odd last byte is not a unit
        {std::string("h\0\0\0x\0", 6), "h"}, // the first NUL ends it
        {std::string("\0\0", 2), ""},
    };
    for (const TextCase& c : texts) {
        CMemoryClipboard clipboard;
        clipboard.m_data[Tovik::Win32::GetUnicodeTextFormatName()] = c.block;
        char* text = nullptr;
        ASSERT_TRUE(Tovik::Win32::GetUnicodeText(clipboard, text));
        EXPECT_STREQ(text, c.expected);
        delete[] text;
    }
    CMemoryClipboard empty;
    // A value that is neither null nor a usable address shows that the failed call itself sets the
    // pointer to null.
    char* none = reinterpret_cast<char*>(1);
    EXPECT_FALSE(Tovik::Win32::GetUnicodeText(empty, none));
    EXPECT_EQ(none, nullptr);
}

// A target that stops answering for the point is left, and the drop there does nothing.
TEST_F(Win32DragDrop, ATargetThatStopsAnsweringIsLeftAndGetsNoDrop) {
    std::vector<bool> dropping;
    driver.MoveTo(a, {10, 10});
    driver.Press();
    driver.OnIdle([&] { driver.MoveTo(a, {410, 40}); });
    // The target is disabled while the mouse is over it, and the move of ten pixels makes the drag
    // ask it again. The result is read in the next idle step, once the loop has handled that move.
    driver.OnIdle([&] {
        dropping.push_back(target.IsDropping());
        target.SetEnabled(false);
        driver.MoveTo(a, {420, 40});
    });
    driver.OnIdle([&] {
        dropping.push_back(target.IsDropping());
        driver.Release();
    });
    driver.MoveTo(a, {20, 10});
    EXPECT_EQ(dropping, (std::vector<bool>{true, false}));
    EXPECT_EQ(receiver.m_receptions, 0);
    // Nothing was dropped, so the source must keep its data.
    EXPECT_EQ(resets, 0);
}

TEST_F(Win32DragDrop, GraphicsBecomeTheDragImageThroughABitmap) {
    Tovik::Graphics::C2DEmptyGraphics image(true, false);
    image.SetSize(Tovik::Core::C2DSize(8, 4));
    // The source is given the address of a local, which is why the image is taken away again right
    // after the drag.
    source.SetDragImage(&image);
    driver.Drag(a, {10, 10}, {110, 10}, 2);
    source.SetDragImage(nullptr);
    std::vector<Win::SDragHelperCall> bitmaps;
    for (Win::SDragHelperCall& call : driver.TakeDragHelperCalls()) {
        // With graphics set, the picture must come from them and not from the source's window.
        EXPECT_NE(call.kind, ECall::SourceWindow);
        if (call.kind == ECall::SourceBitmap)
            bitmaps.push_back(call);
    }
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0].image.sizeDragImage.cx, 8);
    EXPECT_EQ(bitmaps[0].image.sizeDragImage.cy, 4);
    // The drag starts at the first move, (60, 10), with the image's corner at (0, 0).
    EXPECT_EQ(bitmaps[0].image.ptOffset.x, 60);
    EXPECT_EQ(bitmaps[0].image.ptOffset.y, 10);
}

TEST_F(Win32DragDrop, ADragLoopThatCannotRunEndsTheDragAsCancelled) {
    // The second source sits on the same window, but the fixture's handler feeds only the first
    // helper. The second gets its press and its move by hand below.
    CDragDropSourceBase second;
    second.AddProvider(provider);
    CWin32DragDropHelper secondHelper;
    secondHelper.SetWindow(a);
    secondHelper.AddDragSource(&second);
    bool ran = true;
    driver.MoveTo(a, {10, 10});
    driver.Press();
    driver.OnIdle([&] {
        // A second drag on the same thread while the first loop runs: the system refuses it.
        secondHelper.OnMouseDown(CMouseEvent(0, {10, 10}));
        // The distance of 40 pixels is enough to try, and the call returns true even though the
        // system refuses the loop. The refused drag must still be closed, so that its source does
        // not stay in the dragging state.
        ran = secondHelper.TryStartDrag(CMouseEvent(0, {50, 10}));
        driver.Release();
    });
    driver.MoveTo(a, {30, 10});
    EXPECT_TRUE(ran);
    EXPECT_FALSE(second.IsDragging());
    EXPECT_FALSE(source.IsDragging());
}

namespace {

// Takes drops only over a small square of its window; records where each one landed.
class CSpotTarget : public CDragDropTargetBase {
public:
    // The square runs from 100 to 119 across and from 30 to 49 down in the window's client area.
    // It is small enough that a point left in physical pixels misses it: (110, 40) would be (165,
    // 60) at 144 DPI and (220, 80) at 192.
    bool CanDropAt(const Tovik::Core::C2DPoint& point) override {
        return point.x >= 100 && point.x < 120 && point.y >= 30 && point.y < 50;
    }
    // Notes the position first and leaves the actual reception to the base class.
    DragDropOperation OnDrop(Tovik::System::IClipboard& data, const IMouseEvent& event,
                             int allowed) override {
        drops.push_back(event.GetPosition());
        return CDragDropTargetBase::OnDrop(data, event, allowed);
    }
    std::vector<Tovik::Core::C2DPoint> drops;
};

using ScaledPoints = GuiTest::CFixture;

} // namespace

// On a DPI-unaware thread at 1.5 and 2 times 96 DPI, the window system's points are logical like
// every other coordinate there: a hit test at a client point asks the window at that point, and a
// drag released over a target's square drops there, at the client point under the mouse.
TEST_F(ScaledPoints, AtScaledDpiHitTestsAndDropsLandWhereTheMouseIs) {
    for (const Win::UINT dpi : {144u, 192u}) {
        SCOPED_TRACE(dpi);
        driver.SetMonitors({{{0, 0, 3840, 2160}, dpi, true}});
        const Win::HWND framed = GuiTest::CreateTestWindow(
            Win::WS_POPUP | Win::WS_CAPTION | Win::WS_VISIBLE, 600, 300, 200, 100);
        EXPECT_EQ(GetHitTestCode(framed, {1, 1}), Win::HTCLIENT);
        // Three pixels above the client area lies the caption, so the negative y must survive the
        // conversion to a screen point.
        EXPECT_EQ(GetHitTestCode(framed, {1, -3}), Win::HTCAPTION);
        Win::DestroyWindow(framed);

        const Win::HWND a =
            GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, 200, 100);
        const Win::HWND b =
            GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 300, 0, 200, 100);
        CProvider provider{{kType}};
        CReceiver receiver{kType};
        CDragDropSourceBase source;
        CSpotTarget spot;
        CWin32DragDropHelper sourceHelper;
        CWin32DragDropHelper targetHelper;
        source.AddProvider(provider);
        spot.AddReceiver(receiver, kDragDropCopy | kDragDropMove);
        sourceHelper.SetWindow(a);
        sourceHelper.AddDragSource(&source);
        targetHelper.AddDropTarget(&spot);
        targetHelper.SetWindow(b);
        // The handler holds references to the locals of this round, so it is cleared after the
        // drag, before they are destroyed.
        GuiTest::CurrentHandler() = [&](Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                                        Win::LPARAM lParam, Win::LRESULT&) {
            if (hwnd == a)
                FeedSource(sourceHelper, hwnd, message, wParam, lParam);
            return false;
        };
        driver.Drag(a, {10, 10}, {410, 40}, 4);
        GuiTest::CurrentHandler() = nullptr;
        // Released at screen x = 410 over a window that starts at 300, the drop lands at (110, 40)
        // at both scales.
        EXPECT_EQ(spot.drops, (std::vector<Tovik::Core::C2DPoint>{{110, 40}}));
        EXPECT_EQ(receiver.m_received, std::string(kType) + " data");
        // Each round gives back its helpers and windows, so the next one creates fresh windows
        // under the new DPI.
        sourceHelper.SetWindow(nullptr);
        targetHelper.SetWindow(nullptr);
        Win::DestroyWindow(b);
        Win::DestroyWindow(a);
    }
}
