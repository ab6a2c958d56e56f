/*
 * Shows the load-error box and lets the user choose among the plug-ins of one file. The choice
 * works on clones of the iterator's factories, so the result outlives the iterator and belongs to
 * the caller. Both windows take the given owner or, without one, the active popup.
 */
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "core/runtime/Iterator.h"
#include "graphics/widgets/dialogs/DropDownDialog.h"
#include "gui/windows/MessageBoxes.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowState.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovik::Audio::PluginHost {

namespace {

Platform::Win::HWND OwnerOrActivePopup(Platform::Win::HWND owner) {
    return owner ? owner : GUI::GetActivePopupWindow();
}

} // namespace

void CAudioPluginPropertyValue::ShowLoadError(Platform::Win::HWND owner, const char* path,
                                              const char* kind, const char* reason) {
    std::string text = std::string("Could not load \"") + (path ? path : "") +
                       "\"\n\nPlease check that this is a compatible 64-bit Intel " +
                       (kind ? kind : "") + " plug-in.";
    // The reason gets its own paragraph and is left out when null or empty.
    if (reason && *reason)
        text += std::string("\n\n") + reason;
    GUI::ShowErrorMessage(OwnerOrActivePopup(owner), text.c_str(), "Error Loading the Plug-In");
}

IAudioPluginPropertyValueFactory* CAudioPluginPropertyValue::SelectShellPlugin(
    Platform::Win::HWND owner,
    Containers::IConstIterator<IAudioPluginPropertyValueFactory>& iterator, const char* kind) {
    std::vector<std::unique_ptr<IAudioPluginPropertyValueFactory>> entries;
    // A shell that never ends would otherwise collect clones until memory runs out.
    for (iterator.First(); !iterator.IsEnd() && entries.size() < kMaxShellEntries;
         iterator.Next()) {
        // A null current is skipped, so it takes up neither a list entry nor a dialog row.
        if (const IAudioPluginPropertyValueFactory* current = iterator.GetCurrent())
            entries.emplace_back(current->Clone());
    }
    if (entries.empty())
        return nullptr;
    // A single plug-in needs no question; release hands the clone to the caller.
    if (entries.size() == 1)
        return entries.front().release();

    GUI::Dialogs::CDropDownDialog dialog;
    dialog.SetMessage("Please select the plug-in to insert:");
    // One row per entry, even for a null clone, keeps the row numbers equal to the indexes in
    // entries.
    for (const auto& entry : entries)
        dialog.AddItem(entry ? entry->GetName() : nullptr);
    if (!dialog.Create(OwnerOrActivePopup(owner)))
        return nullptr;
    const std::string title = std::string(kind ? kind : "") + " Plug-In Shell - Select";
    GUI::SetWindowTextUtf8(dialog.GetHandle(), title.c_str());
    int selection = -1;
    // The range check covers a dialog that ends with no row chosen, where selection may still be
    // -1.
    if (!dialog.Run(selection) || selection < 0 || selection >= static_cast<int>(entries.size()))
        return nullptr;
    // Only the chosen clone leaves the vector; the others are deleted with it on return.
    return entries[static_cast<std::size_t>(selection)].release();
}

} // namespace Tovik::Audio::PluginHost
