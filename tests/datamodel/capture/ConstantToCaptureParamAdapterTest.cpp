/*
 * Checks an adapter that presents a constant as a read-only capture parameter. Each read goes
 * through to the constant, so a new value shows at once, but no event announces it. The
 * description belongs to the adapter and affects the text, not the value.
 */
#include "datamodel/capture/ConstantToCaptureParamAdapter.h"

#include "TestValues.h"
#include "math/functions/Constant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Tovik::DataModel::Objects::CConstantToCaptureParamAdapter;
using Tovik::Math::CConstant;
using Tovik::Testing::CListener;

TEST(ConstantToCaptureParamAdapter, NullConstantReadsZeroAsAnUnconfiguredParameter) {
    CConstantToCaptureParamAdapter adapter(nullptr, false);
    EXPECT_EQ(adapter.GetValue(), 0.0);
    EXPECT_EQ(adapter.GetInfo().GetType(), 2);
    EXPECT_EQ(adapter.GetInfo().GetMax(), 0.0);
    EXPECT_FALSE(adapter.IsCapturing());
}

TEST(ConstantToCaptureParamAdapter, ReadsTheConstantAtEveryCallWithoutEvents) {
    CConstant constant(1.5);
    CConstantToCaptureParamAdapter adapter(&constant, false);
    CListener changes(adapter.GetValueChangedEvent());
    CListener begin(adapter.GetBeginCaptureEvent());
    adapter.m_info.SetUnit("dB");
    // The caller owns the returned character array, so it is held by a pointer that frees it with
    // delete[].
    std::unique_ptr<char[]> text(adapter.GetValueAsText());
    EXPECT_STREQ(text.get(), "1.50 dB");

    constant.SetValue(-3.0);
    EXPECT_EQ(adapter.GetValue(), -3.0); // outside the description's range: not clipped
    EXPECT_EQ(changes.GetCount(), 0);
    EXPECT_EQ(begin.GetCount(), 0);
}

TEST(ConstantToCaptureParamAdapter, DeletesOnlyAnOwnedConstant) {
    // A constant that reports its deletion.
    struct CWatchedConstant : CConstant {
        explicit CWatchedConstant(bool& deleted)
            : CConstant(2.0)
            , m_deleted(deleted) {}
        ~CWatchedConstant() override { m_deleted = true; }
        bool& m_deleted;
    };
    // The flag is declared before the constant because the destructor writes to it when the test
    // ends.
    bool deleted = false;
    CWatchedConstant borrowed(deleted);
    { CConstantToCaptureParamAdapter adapter(&borrowed, false); }
    EXPECT_FALSE(deleted);
    bool ownedDeleted = false;
    {
        // The adapter owns this constant and deletes it at the closing brace; the flag lives
        // outside the block so that it can be read afterwards.
        CConstantToCaptureParamAdapter adapter(new CWatchedConstant(ownedDeleted), true);
        EXPECT_EQ(adapter.GetValue(), 2.0);
    }
    EXPECT_TRUE(ownedDeleted);
}
