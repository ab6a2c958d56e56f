/*
 * Keeps the count of living test objects and answers a drag loop's questions, once starting a
 * second drag from inside the first when asked to.
 */
#include "OleTestObjects.h"

#include "win/Input.h"

namespace WinTest {

int& Live() {
    static int live = 0;
    return live;
}

Win::HRESULT CTestDropSource::QueryContinueDrag(Win::BOOL escape, Win::DWORD keys) {
    questions.push_back({escape != Win::FALSE, keys});
    if (tryNested) {
        // Cleared before the nested loop, whose own questions come back here.
        tryNested = false;
        auto* data = new CTestDataObject();
        Win::DWORD effect = 0;
        nestedResult = Win::DoDragDrop(data, this, Win::DROPEFFECT_COPY, &effect);
        data->Release();
    }
    if (escape)
        return Win::DRAGDROP_S_CANCEL;
    return (keys & Win::MK_LBUTTON) ? Win::S_OK : Win::DRAGDROP_S_DROP;
}

} // namespace WinTest
