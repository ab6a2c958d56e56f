/*
 * Shows the plug-in's about information and opens its manual, legal folder and web pages through
 * the system shell. The about command first tries a dialog built from a skin file on disk, and
 * falls back to a plain message box assembled from product and skin data. The other commands only
 * work out a target string and hand it to one shared helper. Each command that needs product data
 * or paths fetches the connections table anew, and its pointers may be null.
 */
#include "appengine/skinui/widget/GUISkinAboutDialog.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "core/ScopedLock.h"
#include "core/files/Files.h"
#include "core/files/Shell.h"
#include "gui/windows/MessageBoxes.h"
#include "gui/windows/WindowPlacement.h"

#include <string>

namespace Tovik::Audio::Plugin {

namespace {

constexpr const char* kAboutUnnamedProduct = "This Plug-in";

// Building a std::string from a null pointer is undefined, so null becomes an empty string that
// callers can test with empty().
std::string AboutBoxText(const char* text) {
    return text != nullptr ? text : "";
}

// A skin line of the information box, only when the item has a text.
void AppendAboutSkinLine(std::string& text, const char* label, const char* value) {
    // The null test has to come first, because the second test reads the first character.
    if (value != nullptr && *value != '\0')
        text += std::string("\n") + label + value;
}

void OpenHelpTarget(const std::string& target) {
    System::ShellOpen(target.c_str(), nullptr);
}

} // namespace

void CAudioPluginSkinGUI::DisplayAbout() {
    // The modal loop runs the window's messages: a reload that comes due meanwhile waits for it.
    CCommandScope scope(*this);
    const PluginGUITable table = GetConnectionsTable();
    AppEngine::CGUISkinWidget& widget = GetSkinWidget();
    const DataModel::Objects::IConstProductInfo* product = table.productInfo;
    if (table.dataPaths != nullptr && System::FileExists(table.dataPaths->GetAboutFilePath())) {
        // Declared outside the block so the result outlives the dialog, which is destroyed before
        // the decision to fall back is made.
        bool created = false;
        {
            AppEngine::CGUISkinAboutDialog dialog(table.dataPaths->GetAboutFilePath(),
                                                  GetSkinLoadScale());
            // A broken about skin falls back to the box below, reported by nothing.
            dialog.GetSkinWidget().SetShowMessages(false);
            // Kept hidden until it has been created and centred, so it doesn't appear first in
            // another place.
            dialog.SetVisible(false);
            if (product != nullptr) {
                dialog.SetProductInfo(*product);
                const char* name = widget.GetName();
                const char* author = widget.GetAuthor();
                dialog.SetVariable("SKIN_NAME", *name != '\0' ? name : "No Name");
                dialog.SetVariable("SKIN_AUTHOR", *author != '\0' ? author : "Unknown");
                dialog.SetVariable("SKIN_ENGINE_VERSION", widget.GetEngineVersion());
            }
            created = dialog.Create(widget.GetHandle());
            if (created) {
                GUI::CenterWindow(dialog);
                dialog.SetVisible(true);
                // The callback holds a reference to the local dialog, so it is set just for the
                // modal run and cleared before the dialog goes out of scope.
                scope.SetEndOfRun([&dialog] { dialog.DestroySystemObject(); });
                dialog.RunModal(true);
                scope.SetEndOfRun({});
            }
        }
        // A dialog that was shown replaces the box. If the editor went away meanwhile, the widget
        // and product used below must not be touched, even when creation failed.
        if (created || scope.IsEditorGone())
            return;
    }

    const std::string name =
        product != nullptr ? AboutBoxText(product->GetName()) : std::string(kAboutUnnamedProduct);
    // Version and vendor are added independently: name "Demo", version "1.2" and vendor "Maker"
    // give "Demo (v1.2), by Maker", and without a version "Demo, by Maker".
    std::string text = name;
    if (product != nullptr) {
        const std::string version = AboutBoxText(product->GetVersion());
        const std::string vendor = AboutBoxText(product->GetVendor());
        if (!version.empty())
            text += " (v" + version + ")";
        if (!vendor.empty())
            text += ", by " + vendor;
    }
    if (table.guiSettings.editorOption1) {
        AppendAboutSkinLine(text, "Skin: ", widget.GetName());
        AppendAboutSkinLine(text, "Skin design: ", widget.GetAuthor());
        AppendAboutSkinLine(text, "Skin comment: ", widget.GetComment());
        text += std::string("\nTIML engine version: ") + widget.GetEngineVersion();
    }
    if (product != nullptr)
        text += "\n\nCopyright " + AboutBoxText(product->GetCopyright());
    text += std::string("\n\nPowered by Orvalis Audio\n") + kMakerWebSite;
    const std::string caption = "About " + name;
    GUI::ShowInformationMessage(widget.GetHandle(), text.c_str(), caption.c_str());
}

void CAudioPluginSkinGUI::OpenManual() {
    const PluginGUITable table = GetConnectionsTable();
    // Without data paths the target is an empty string, which is still passed on to the shell
    // call.
    OpenHelpTarget(table.dataPaths != nullptr ? AboutBoxText(table.dataPaths->GetManualFilePath())
                                              : std::string());
}

void CAudioPluginSkinGUI::OpenLegalInformation() {
    const PluginGUITable table = GetConnectionsTable();
    OpenHelpTarget(table.dataPaths != nullptr ? AboutBoxText(table.dataPaths->GetLegalFolder())
                                              : std::string());
}

void CAudioPluginSkinGUI::OpenWebsite() {
    OpenHelpTarget(std::string(kMakerWebSite) + "/?plugin");
}

void CAudioPluginSkinGUI::OpenSkinsWebPage() {
    OpenHelpTarget(std::string(kMakerWebSite) + "/Skins/?plugin");
}

} // namespace Tovik::Audio::Plugin
