/*
 * Checks that wrapping an editor's getters and setters gives value objects that read and write
 * through to that editor. Each test builds a CTestEditor, hands its member functions and a
 * description to a factory, then changes one side and looks at the other. A getter for the
 * editor's event may be handed over too: with it the wrapper returns that shared event, with
 * nullptr one of its own. CChangeCounter listens to a wrapper's event to count what it reports.
 * The editor is declared before its wrappers, so it outlives them.
 */
#include "audio/plugingui/editor/EditorValueFactories.h"

#include "core/Command.h"
#include "core/EventProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Tovik::Core::CEventProvider;
using Tovik::Core::IEventProvider;
using Tovik::Core::TCommand;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::CStringInfo;
namespace Plugin = Tovik::Audio::Plugin;

// An editor with one field of each kind the factories publish; const and non-const getters mix,
// as they do in the real editor.
class CTestEditor {
public:
    bool IsModified() const { return modified; }
    double GetProgram() { return program; }
    const char* GetPresetName() const { return presetName.c_str(); }
    double GetZoom() const { return zoom; }
    // The comma operator runs both parts: the value is stored, then the call is counted. No event
    // is raised here, so a listener hears of a write only if the wrapper reports it.
    void SetZoom(double value) { zoom = value, ++writes; }
    // The pointer leads into skinFile and may go stale once SetSkinFile stores another text.
    const char* GetSkinFile() const { return skinFile.c_str(); }
    void SetSkinFile(const char* value) { skinFile = value, ++writes; }
    IEventProvider& GetPresetChangedEvent() { return presetChanged; }

    bool modified = false;
    double program = 0;
    std::string presetName = "Init";
    double zoom = 1.0;
    std::string skinFile;
    // Shared by both setters: one zoom write and one skin write make the 2 that the second test
    // expects.
    int writes = 0;
    CEventProvider presetChanged;
};

// Counts the notifications of a wrapper's value-changed event.
class CChangeCounter {
public:
    explicit CChangeCounter(IEventProvider& event)
        : m_event(event) {
        // The constructor body runs after all members are built, so m_listener is complete here
        // although it is declared after m_event.
        m_event.AddListener(&m_listener);
    }
    // The body runs before the members are destroyed, so the event lets go of m_listener while it
    // still exists. The event must outlive the counter, which holds only a reference to it.
    ~CChangeCounter() { m_event.RemoveListener(&m_listener); }

    int count = 0;

private:
    void OnChanged() { ++count; }

    IEventProvider& m_event;
    TCommand<CChangeCounter> m_listener{this, &CChangeCounter::OnChanged};
};

TEST(EditorValueFactories, ViewsReadTheEditorUnderTheirNameAndFollowItsEvent) {
    CTestEditor editor;
    const CParamInfo flagInfo(4, 0, 0, 0, "Preset Modified", nullptr, "changed since loaded");
    const CParamInfo programInfo(2, 0, 127, 0, "Program");
    const CStringInfo nameInfo("Preset Name", nullptr, "No Name");

    auto modified = Plugin::CreateEditorBoolView(&editor, &CTestEditor::IsModified,
                                                 &CTestEditor::GetPresetChangedEvent, flagInfo,
                                                 "current_preset.modified");
    auto program = Plugin::CreateEditorDoubleView(&editor, &CTestEditor::GetProgram,
                                                  &CTestEditor::GetPresetChangedEvent, programInfo,
                                                  "midi.program");
    auto name = Plugin::CreateEditorStringView(&editor, &CTestEditor::GetPresetName, nullptr,
                                               nameInfo, "current_preset.name");

    // The descriptions are copies under the given names; the originals keep theirs.
    EXPECT_STREQ(modified->GetInfo().GetName(), "current_preset.modified");
    EXPECT_STREQ(modified->GetInfo().GetComment(), "changed since loaded");
    EXPECT_EQ(modified->GetInfo().GetType(), 4);
    EXPECT_STREQ(program->GetInfo().GetName(), "midi.program");
    EXPECT_EQ(program->GetInfo().GetMax(), 127);
    EXPECT_STREQ(name->GetInfo().GetName(), "current_preset.name");
    EXPECT_STREQ(name->GetInfo().GetDefault(), "No Name");
    EXPECT_STREQ(flagInfo.GetName(), "Preset Modified");

    CChangeCounter modifiedChanges(modified->GetValueChangedEvent());
    CChangeCounter programChanges(program->GetValueChangedEvent());
    editor.modified = true;
    editor.program = 12;
    editor.presetName = "Crybaby";
    // The editor's fields are plain data, so changing them tells nobody; this single call is what
    // takes both counters to 1.
    editor.presetChanged.Notify();
    EXPECT_EQ(modified->GetValue(), 1.0);
    EXPECT_EQ(program->GetValue(), 12.0);
    EXPECT_STREQ(name->GetValue(), "Crybaby");
    EXPECT_EQ(modifiedChanges.count, 1);
    EXPECT_EQ(programChanges.count, 1);
    // Without an event getter the view has an event of its own, which the editor's leaves alone.
    EXPECT_NE(&name->GetValueChangedEvent(), &editor.presetChanged);
}

TEST(EditorValueFactories, WritableValuesReachTheEditorsSetters) {
    CTestEditor editor;
    CParamInfo zoomInfo(2, 0.7, 2.0, 1.0, "Zoom");
    const CStringInfo skinInfo("Skin File");

    auto zoom = Plugin::CreateEditorDoubleValue(
        &editor, &CTestEditor::GetZoom, &CTestEditor::SetZoom, nullptr, zoomInfo, "gui.zoom");
    auto skin = Plugin::CreateEditorStringValue(
        &editor, &CTestEditor::GetSkinFile, &CTestEditor::SetSkinFile,
        &CTestEditor::GetPresetChangedEvent, skinInfo, "gui.skin_file");
    EXPECT_STREQ(zoom->GetInfo().GetName(), "gui.zoom");
    EXPECT_EQ(zoom->GetInfo().GetMin(), 0.7);
    EXPECT_STREQ(skin->GetInfo().GetName(), "gui.skin_file");
    // A later change of the original description does not reach the copy.
    zoomInfo.SetMax(5.0);
    EXPECT_EQ(zoom->GetInfo().GetMax(), 2.0);

    CChangeCounter zoomChanges(zoom->GetValueChangedEvent());
    // The capture calls around the write add no notification of their own: the counter below still
    // stands at 1.
    zoom->BeginCapture();
    zoom->SetValue(1.5);
    zoom->EndCapture();
    EXPECT_EQ(editor.zoom, 1.5);
    EXPECT_EQ(zoom->GetValue(), 1.5);
    // Its own event reports writes through it.
    EXPECT_EQ(zoomChanges.count, 1);

    skin->SetValue("skins/dark.xml");
    EXPECT_EQ(editor.skinFile, "skins/dark.xml");
    EXPECT_STREQ(skin->GetValue(), "skins/dark.xml");
    EXPECT_EQ(editor.writes, 2);
    EXPECT_EQ(&skin->GetValueChangedEvent(), &editor.presetChanged);
}

} // namespace
