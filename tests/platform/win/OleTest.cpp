/*
 * Checks OLE initialisation, the drag and drop helper, drop target registration and storage media,
 * largely by the result codes and reference counts they give. The fixture initialises OLE before
 * each of its tests and afterwards expects no counted test object to be alive, so a test must
 * release whatever it creates. The initialisation test stands outside the fixture as it has to
 * start uninitialised. What the helper is told is recorded by the driver, and a test takes that
 * record to compare it call by call.
 */
#include "OleTestObjects.h"
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Clipboard.h"
#include "win/Gdi.h"
#include "win/Ole.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tovik::Platform::Win;
using WinTest::CTestDataObject;
using WinTest::CTestDropTarget;
using EKind = SDragHelperCall::EKind;

namespace {

// Serves only as something to count references on, for the stream medium below.
class CTestStream final : public WinTest::CCounted<IStream> {
    const IID& OwnIid() const override { return IID_IUnknown; }
};

class Ole : public CWindowSystemTest {
protected:
    // S_OK, not S_FALSE, is asked for: this must be the thread's first OLE initialisation, so one
    // left over from an earlier test fails here.
    void SetUp() override { ASSERT_EQ(OleInitialize(nullptr), S_OK); }
    void TearDown() override {
        OleUninitialize();
        EXPECT_EQ(WinTest::Live(), 0);
    }
};

} // namespace

TEST(OleInitialisation, CountsPerThreadAndGuardsWhatNeedsIt) {
    void* helper = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDropTargetHelper, &helper),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(helper, nullptr);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(OleInitialize(nullptr), S_OK); // the first OLE initialisation
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
    OleUninitialize();
    CoUninitialize();
    CoUninitialize(); // one too many changes nothing
    // S_OK means a first initialisation again: the earlier calls are balanced, and the extra
    // CoUninitialize has not driven the count below zero.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST_F(Ole, TheDragDropHelperRecordsWhatItIsToldThroughEveryInterface) {
    IDragSourceHelper2* source = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDragSourceHelper2, reinterpret_cast<void**>(&source)),
              S_OK);
    IDropTargetHelper* target = nullptr;
    // Both interfaces belong to one object with one count, which is why releasing this one later
    // returns 1 and releasing the source 0.
    ASSERT_EQ(source->QueryInterface(IID_IDropTargetHelper, reinterpret_cast<void**>(&target)),
              S_OK);
    auto* data = new CTestDataObject();
    const HWND hwnd = WinTest::MakeWindow(nullptr, 0);
    POINT point{7, 9};
    EXPECT_EQ(source->SetFlags(1), S_OK);
    EXPECT_EQ(source->InitializeFromWindow(hwnd, &point, data), S_OK);
    // A bottom-up section: its first row in memory is the image's bottom row.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    // The height is positive, so the first two values are row y = 1 and the last two row y = 0.
    // GetPixel(0, 1) must therefore give 0x80102030 and GetPixel(1, 0) 0xFFFFFFFF.
    const std::uint32_t pixels[] = {0x80102030, 0xFF405060, 0x00000000, 0xFFFFFFFF};
    std::memcpy(bits, pixels, sizeof pixels);
    SHDRAGIMAGE image{{2, 2}, {3, 4}, bitmap, 0x00FFFFFF};
    EXPECT_EQ(source->InitializeFromBitmap(&image, data), S_OK);
    DeleteObject(bitmap); // the helper kept a copy
    EXPECT_EQ(source->InitializeFromBitmap(nullptr, data), E_INVALIDARG);
    EXPECT_EQ(target->DragEnter(hwnd, data, &point, DROPEFFECT_COPY), S_OK);
    EXPECT_EQ(target->DragOver(&point, DROPEFFECT_MOVE), S_OK);
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(target->Drop(data, &point, DROPEFFECT_LINK), S_OK);
    EXPECT_EQ(target->Release(), 1u);
    EXPECT_EQ(source->Release(), 0u);
    data->Release();

    // The record belongs to the driver and outlives the helper. It holds seven entries for eight
    // calls, since the refused null image is not recorded.
    const std::vector<SDragHelperCall> calls = driver.TakeDragHelperCalls();
    ASSERT_EQ(calls.size(), 7u);
    const EKind kinds[] = {EKind::SourceFlags, EKind::SourceWindow, EKind::SourceBitmap,
                           EKind::TargetEnter, EKind::TargetOver,   EKind::TargetLeave,
                           EKind::TargetDrop};
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].kind, kinds[i]) << i;
    EXPECT_EQ(calls[0].value, 1u);
    EXPECT_EQ(calls[1].hwnd, hwnd);
    EXPECT_EQ(calls[1].point.x, 7);
    EXPECT_EQ(calls[2].image.sizeDragImage.cx, 2);
    // Only the handle's value is compared, as the bitmap is deleted by now; the colours come from
    // the helper's copy.
    EXPECT_EQ(calls[2].image.hbmpDragImage, bitmap);
    ASSERT_EQ(calls[2].pixels.Width(), 2);
    EXPECT_EQ(calls[2].pixels.GetPixel(0, 1), 0x80102030u);
    EXPECT_EQ(calls[2].pixels.GetPixel(1, 1), 0xFF405060u);
    EXPECT_EQ(calls[2].pixels.GetPixel(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(calls[2].image.ptOffset.y, 4);
    EXPECT_EQ(calls[2].image.crColorKey, 0x00FFFFFFu);
    EXPECT_EQ(calls[3].hwnd, hwnd);
    EXPECT_EQ(calls[3].value, DROPEFFECT_COPY);
    EXPECT_EQ(calls[4].value, DROPEFFECT_MOVE);
    EXPECT_EQ(calls[6].value, DROPEFFECT_LINK);
    EXPECT_TRUE(driver.TakeDragHelperCalls().empty());
    DestroyWindow(hwnd);
}

TEST_F(Ole, TheDriverSwitchesRefuseTheSecondSourceInterfaceOrTheWholeHelper) {
    driver.RefuseDragSourceHelper2(true);
    IDragSourceHelper* first = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDragSourceHelper, reinterpret_cast<void**>(&first)),
              S_OK);
    // Starts as a non-null address, so the null check below proves that the failed call cleared
    // it. The out pointers further down begin the same way for the same reason.
    void* second = &second;
    EXPECT_EQ(first->QueryInterface(IID_IDragSourceHelper2, &second), E_NOINTERFACE);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first->Release(), 0u);
    void* refused = &refused;
    EXPECT_EQ(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDragSourceHelper2, &refused),
              E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);

    driver.FailDragDropHelper(true);
    void* helper = &helper;
    EXPECT_NE(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDropTargetHelper, &helper),
              S_OK);
    EXPECT_EQ(helper, nullptr);
    // Unknown classes are never made.
    EXPECT_EQ(
        CoCreateInstance(IID_IDropTarget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &helper),
        REGDB_E_CLASSNOTREG);
}

TEST_F(Ole, DropTargetRegistrationHoldsOneReferenceWhileRegistered) {
    auto* target = new CTestDropTarget(DROPEFFECT_COPY);
    const HWND hwnd = WinTest::MakeWindow(nullptr, 0);
    EXPECT_EQ(RegisterDragDrop(hwnd, nullptr), E_INVALIDARG);
    EXPECT_EQ(RevokeDragDrop(hwnd), DRAGDROP_E_NOTREGISTERED);
    ASSERT_EQ(RegisterDragDrop(hwnd, target), S_OK);
    // Refused without taking a reference: the count below is 2, one for the test and one for the
    // first registration.
    EXPECT_EQ(RegisterDragDrop(hwnd, target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(target->References(), 2u);
    EXPECT_EQ(RevokeDragDrop(hwnd), S_OK);
    EXPECT_EQ(target->References(), 1u);
    EXPECT_EQ(RevokeDragDrop(hwnd), DRAGDROP_E_NOTREGISTERED);

    // Destroying a registered window, or its parent, releases the target with the window.
    const HWND child = WinTest::MakeWindow(nullptr, WS_CHILD, hwnd);
    ASSERT_EQ(RegisterDragDrop(hwnd, target), S_OK);
    ASSERT_EQ(RegisterDragDrop(child, target), S_OK);
    EXPECT_EQ(target->References(), 3u);
    // The count of 3 is the test's own reference and one per window. Destroying the parent takes
    // the child along, so both registrations end and 1 is left.
    DestroyWindow(hwnd);
    EXPECT_EQ(target->References(), 1u);
    EXPECT_EQ(RegisterDragDrop(hwnd, target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RevokeDragDrop(hwnd), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RevokeDragDrop(child), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(target->References(), 1u);

    // Undoes the fixture's initialisation to reach the uninitialised state; OleInitialize below
    // restores it so that the call in TearDown stays balanced.
    OleUninitialize();
    const HWND other = WinTest::MakeWindow(nullptr, 0);
    EXPECT_EQ(RegisterDragDrop(other, target), CO_E_NOTINITIALIZED);
    OleInitialize(nullptr);
    target->Release();
    DestroyWindow(other);
}

TEST_F(Ole, StorageMediaAreDuplicatedAndReleasedOnce) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(block), "abc", 3);
    GlobalUnlock(block);
    const auto copy = static_cast<HGLOBAL>(OleDuplicateData(block, CF_TEXT, 0));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(GlobalSize(copy), 3u);
    EXPECT_EQ(std::memcmp(GlobalLock(copy), "abc", 3), 0);
    GlobalUnlock(copy);
    EXPECT_EQ(OleDuplicateData(reinterpret_cast<HANDLE>(std::uintptr_t{0x7770}), CF_TEXT, 0),
              nullptr);

    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    // With no release object the medium owns the block, so this frees it and empties the medium.
    ReleaseStgMedium(&medium);
    EXPECT_EQ(medium.tymed, TYMED_NULL);
    EXPECT_EQ(medium.hGlobal, nullptr);
    // GlobalFree returns the handle when it fails and null when it succeeds. Here the failure
    // shows the block is gone; for the copy below, success shows it was left alone.
    EXPECT_EQ(GlobalFree(block), block); // already freed, once

    // With a release object, that object is released and the memory left to it.
    auto* owner = new CTestDataObject();
    // A second reference for the medium to give up, so the test can still read the count
    // afterwards.
    owner->AddRef();
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = copy;
    medium.pUnkForRelease = owner;
    ReleaseStgMedium(&medium);
    EXPECT_EQ(owner->References(), 1u);
    EXPECT_EQ(GlobalFree(copy), nullptr);
    owner->Release();

    // A stream medium gives up its reference.
    auto* stream = new CTestStream();
    stream->AddRef();
    medium.tymed = TYMED_ISTREAM;
    medium.pstm = stream;
    ReleaseStgMedium(&medium);
    EXPECT_EQ(stream->References(), 1u);
    stream->Release();
    ReleaseStgMedium(nullptr);
}
