#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "../../appengine/skin/actions/TestActions.h"
#include "../../appengine/skinui/SkinCommandBox.h"
#include "../../gui/GuiTestSupport.h"
#include "../../support/FunctionCommand.h"
#include "../../support/RecordingHistory.h"
#include "appengine/skinui/custom/CustomWidget.h"
#include "core/threads/MessageLoop.h"
#include "datamodel/capture/CaptureObjectMTProxy.h"
#include "datamodel/capture/CaptureParamTimerProxy.h"
#include "datamodel/capture/ConstActionMTProxy.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace StateWin = Tovik::Platform::Win;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;
using StateCall = Tovik::Testing::CFunctionCommand;
using StateLog = std::vector<std::string>;

// The editor with a settings reader of the tests' own: "skinFile" selects the skin, and asks for
// a reload when it changes the file of an open editor. It records where it read and what the
// window thread ran of each state load.
class CStateLoadEditor : public CAudioPluginSkinGUI {
public:
    bool ReadGUISettings(const Tovik::Serialization::IReadDataStream& stream) override {
        readOn = std::this_thread::get_id();
        char* text = nullptr;
        if (!stream.ReadString("skinFile", text))
            return false;
        const std::string file(text);
        delete[] text;
        const bool changed = file != skinFile;
        skinFile = file;
        ChangeSkinFile(file.c_str());
        return changed && GetWindowHandle() != nullptr;
    }
    void DoBeginStateLoad() override {
        log.push_back("begin");
        CAudioPluginSkinGUI::DoBeginStateLoad();
    }
    void DoEndStateLoad(bool hostLoad) override {
        log.push_back("end");
        CAudioPluginSkinGUI::DoEndStateLoad(hostLoad);
    }

    std::string skinFile;
    std::thread::id readOn;
    StateLog log;
};

constexpr const char* kStateSkinModel =
    "<MODEL><PARAM id=\"gain\" min=\"0\" max=\"1\" default=\"0.5\" persistent=\"true\"/>"
    "<REQUIRED_OBJECTS object_ids=\"gain\"/></MODEL>";

// An editor opened in a window of the test on one of two skins that both have the persistent
// "gain"; each skin load is logged with the gain it starts with.
class CStateLoadTest : public GuiTest::CFixture {
protected:
    CStateLoadTest() {
        top = GuiTest::CreateTestWindow(StateWin::WS_OVERLAPPEDWINDOW | StateWin::WS_VISIBLE, 0, 0,
                                        400, 300);
        first = WriteSkin("first.timl", std::string("<SKIN width=\"100\" height=\"50\">") +
                                            kStateSkinModel + "</SKIN>");
        second = WriteSkin("second.timl", std::string("<SKIN width=\"120\" height=\"60\">") +
                                              kStateSkinModel + "</SKIN>");
        MakeEditor();
    }
    ~CStateLoadTest() override {
        DropEditor();
        StateWin::DestroyWindow(top);
        for (const auto& path : m_files)
            std::filesystem::remove(path);
    }

    void MakeEditor() {
        editor = std::make_unique<CStateLoadEditor>();
        editor->skinFile = first;
        editor->ChangeSkinFile(first.c_str());
        editor->GetSkinWidget().GetAliveChangedEvent().AddListener(&m_aliveChanged);
    }
    void DropEditor() {
        if (editor)
            editor->GetSkinWidget().GetAliveChangedEvent().RemoveListener(&m_aliveChanged);
        editor.reset();
    }

    std::string WriteSkin(const std::string& name, const std::string& text) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("plugin-editor-state-" + std::to_string(getpid()) + "-" + name);
        std::ofstream(path) << text;
        m_files.push_back(path.string());
        return path.string();
    }

    Tovik::AppEngine::ISkinModel& Model() {
        return editor->GetSkinWidget().GetSkinData().GetModel();
    }
    Tovik::DataModel::ICaptureParam* Param(const char* id) {
        return Model().GetObjects().GetTypedObject<Tovik::DataModel::ICaptureParam>(id, false);
    }
    double Gain() { return Param("gain")->GetValue(); }

    // Stored settings: the editor's own document with the gain at the value, naming the skin.
    void WriteSettings(Tovik::Serialization::CMemDataObject& document, double gain,
                       const std::string& skinFile) {
        const double kept = Gain();
        Param("gain")->SetValue(gain);
        ASSERT_TRUE(editor->Serialize(document));
        Param("gain")->SetValue(kept);
        if (!skinFile.empty())
            document.WriteString("skinFile", skinFile.c_str());
    }

    static void OnOtherThread(const std::function<void()>& run) { std::thread(run).join(); }

    StateWin::HWND top = nullptr;
    std::string first;
    std::string second;
    std::unique_ptr<CStateLoadEditor> editor;

private:
    StateCall m_aliveChanged{[this] {
        if (editor && editor->GetSkinWidget().IsAlive())
            editor->log.push_back(Param("gain") ? "load " + std::to_string(Gain()) : "load");
    }};
    std::vector<std::string> m_files;
};

TEST_F(CStateLoadTest, SettingsFromAnotherThreadReturnAtOnceThenReloadAndRestoreOnTheWindowThread) {
    ASSERT_TRUE(editor->Open(top));
    Tovik::Serialization::CMemDataObject document;
    WriteSettings(document, 0.75, second);
    // What "Serialize" wrote is the skin widget's own state, under "skin".
    struct SSkinEntry : Tovik::Serialization::IDeSerialize {
        bool DeSerialize(const Tovik::Serialization::IReadDataStream& stream) override {
            return stream.ReadInt("version", version) && stream.ReadObject("state", state);
        }
        int version = 0;
        Tovik::AppEngine::CModelState state;
    } skin;
    ASSERT_TRUE(document.ReadObject("skin", skin));
    EXPECT_EQ(skin.version, 2);
    ASSERT_EQ(skin.state.GetParams().size(), 1u);
    EXPECT_DOUBLE_EQ(skin.state.GetParams().front().GetValue(), 0.75);

    Param("gain")->SetValue(0.25);
    const int changes = editor->GetSkinWidget().GetChangeCounter();
    editor->log.clear();
    OnOtherThread([&] {
        editor->BeginStateLoad();
        editor->DeSerialize(document);
        // Read before the call returned, on this thread; nothing of the skin changed yet.
        EXPECT_EQ(editor->readOn, std::this_thread::get_id());
        EXPECT_EQ(editor->skinFile, second);
        editor->EndStateLoad();
    });
    EXPECT_TRUE(editor->log.empty());
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(first.c_str(), 1.0));
    EXPECT_DOUBLE_EQ(Gain(), 0.25);

    driver.Pump();
    // The reload comes before the skin's state, and both inside the bracket.
    EXPECT_EQ(editor->log, (StateLog{"begin", "load " + std::to_string(0.25), "end"}));
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(second.c_str(), 1.0));
    EXPECT_DOUBLE_EQ(Gain(), 0.75);
    EXPECT_TRUE(Model().IsEnabled());
    // Restoring is not the user's change.
    EXPECT_EQ(editor->GetSkinWidget().GetChangeCounter(), changes);
}

// A skin state that the document cannot hold whole (the editor's settings written as deep as the
// document allows) is left out of it: the settings around it are written, the write answers
// true, and the user is told which skin, once the window's turn is over. A state that fits is
// written whole, without a box.
TEST_F(CStateLoadTest, ASkinStateTheDocumentCannotHoldIsLeftOutAndTheUserTold) {
    ASSERT_TRUE(editor->Open(top));
    Param("gain")->SetValue(0.75);
    driver.Pump();
    driver.Agent().TakeRequests();
    // The object nested that many levels below the root.
    struct SDeeper : Tovik::Serialization::ISerialize {
        SDeeper(int levels, const Tovik::Serialization::ISerialize& inner, bool& answer)
            : levels(levels)
            , inner(inner)
            , answer(answer) {}
        bool Serialize(Tovik::Serialization::IWriteDataStream& stream) const override {
            if (levels == 0) {
                answer = inner.Serialize(stream);
                return true;
            }
            return stream.WriteObject("n", SDeeper(levels - 1, inner, answer));
        }
        int levels;
        const Tovik::Serialization::ISerialize& inner;
        bool& answer;
    };
    using Tovik::Serialization::CXmlBaseDataObject;
    // The skin's entry and its state fit at the deep level, their content does not.
    constexpr int kDeep = CXmlBaseDataObject::kMaxElementDepth - 3;
    for (const int levels : {1, kDeep}) {
        Tovik::Serialization::CXmlDataObject document("Root", CXmlBaseDataObject::kAttributeMode);
        bool answer = false;
        ASSERT_TRUE(SDeeper(levels, *editor, answer).Serialize(document)) << levels;
        EXPECT_TRUE(answer) << levels;
        char* text = nullptr;
        ASSERT_TRUE(document.ToString(text));
        const std::string written = text;
        delete[] text;
        EXPECT_NE(written.find("<skin"), std::string::npos) << levels;
        EXPECT_EQ(written.find("<state") != std::string::npos, levels == 1) << written;
        EXPECT_NE(written.find("changedSincePresetLoaded="), std::string::npos) << written;
        driver.Pump();
        std::vector<std::string> boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes.push_back(request.messageBox.text);
        if (levels == 1) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(std::filesystem::path(first).filename().string()),
                      std::string::npos)
                << boxes[0];
        }
    }
}

// Without a window the window's thread applies a load at once: the model is disabled and stays
// so, the settings apply without a reload. Another thread's load touches neither the skin's kept
// state nor its model (the window's thread may be closing or opening them meanwhile): a save
// writes the state it brought, and the next opening applies it before the skin loads.
TEST_F(CStateLoadTest, WithoutAWindowTheLoadAppliesOnTheWindowsThreadOrAtTheNextOpening) {
    ASSERT_TRUE(editor->Open(top));
    Tovik::Serialization::CMemDataObject document;
    WriteSettings(document, 0.75, second);
    Tovik::Serialization::CMemDataObject fromHost;
    WriteSettings(fromHost, 0.25, second);
    editor->Close();
    editor->log.clear();
    const auto load = [&](const Tovik::Serialization::CMemDataObject& settings) {
        editor->BeginStateLoad();
        editor->DeSerialize(settings);
        editor->EndStateLoad();
    };

    Model().SetEnabled(true);
    load(document);
    EXPECT_FALSE(Model().IsEnabled());
    EXPECT_DOUBLE_EQ(Gain(), 0.75);
    EXPECT_EQ(editor->log, (StateLog{"begin", "end"}));

    Model().SetEnabled(true);
    OnOtherThread([&] { load(fromHost); });
    driver.Pump();
    EXPECT_EQ(editor->GetWindowHandle(), nullptr);
    EXPECT_TRUE(Model().IsEnabled());
    EXPECT_DOUBLE_EQ(Gain(), 0.75);
    EXPECT_EQ(editor->log, (StateLog{"begin", "end"}));
    // A save meanwhile, from either thread, writes the state that waits.
    Tovik::Serialization::CMemDataObject saved[2];
    EXPECT_TRUE(editor->Serialize(saved[0]));
    OnOtherThread([&] { EXPECT_TRUE(editor->Serialize(saved[1])); });

    // The opening runs the load that waited, then loads the skin the settings chose, in their
    // state.
    editor->log.clear();
    ASSERT_TRUE(editor->Open(top));
    EXPECT_EQ(editor->log, (StateLog{"begin", "end", "load " + std::to_string(0.25)}));
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(second.c_str(), 1.0));
    EXPECT_DOUBLE_EQ(Gain(), 0.25);
    EXPECT_TRUE(Model().IsEnabled());
    for (const auto& save : saved) {
        Param("gain")->SetValue(0.5);
        editor->DeSerialize(save);
        driver.Pump();
        EXPECT_DOUBLE_EQ(Gain(), 0.25);
    }
}

// The skin file read on one thread while a state read on another replaces it: each read is a
// whole path of one of the states, never a buffer the other thread has freed (AddressSanitizer).
TEST_F(CStateLoadTest, TheSkinFileReadWhileAnotherThreadReadsStates) {
    ASSERT_TRUE(editor->Open(top));
    Tovik::Serialization::CMemDataObject documents[2];
    WriteSettings(documents[0], 0.25, first);
    WriteSettings(documents[1], 0.75, second);
    editor->Close();

    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int round = 0; round < 2000; ++round)
            editor->DeSerialize(documents[round % 2]);
        done = true;
    });
    int mixed = 0;
    while (!done) {
        const std::string file(editor->GetSkinFile());
        mixed += file != first && file != second;
    }
    reader.join();
    EXPECT_EQ(mixed, 0);
}

// An editor that never opened writes and reads the skin's state without making a skin widget
// (the plug-in's state is saved and restored with or without its editor), and gives it to the
// skin it opens later.
TEST_F(CStateLoadTest, AnEditorThatNeverOpenedKeepsTheSkinsStateForItsSkin) {
    ASSERT_TRUE(editor->Open(top));
    Tovik::Serialization::CMemDataObject document;
    WriteSettings(document, 0.75, "");
    DropEditor();

    CStateLoadEditor closed;
    closed.BeginStateLoad();
    closed.DeSerialize(document);
    closed.EndStateLoad();
    Tovik::Serialization::CMemDataObject again;
    ASSERT_TRUE(closed.Serialize(again));

    MakeEditor();
    editor->DeSerialize(again);
    ASSERT_TRUE(editor->Open(top));
    EXPECT_DOUBLE_EQ(Gain(), 0.75);
}

// A proxy's change reaches the skin neither while another thread applies a state nor before the
// window thread has enabled the model again, then at once.
TEST_F(CStateLoadTest, AProxysChangeIsHeldBackBetweenBeginAndEndFromAnotherThread) {
    ASSERT_TRUE(editor->Open(top));
    Tovik::DataModel::Objects::CMTCaptureParam source;
    source.m_info.SetMax(1.0);
    auto* proxy = new Tovik::DataModel::Objects::CConstCaptureParamTimerProxy(
        &source, Model().GetTimerProvider());
    ASSERT_TRUE(Model().AddConstParamTimerProxy("held", proxy, nullptr, true));
    int delivered = 0;
    StateCall count([&] { ++delivered; });
    proxy->GetValueChangedEvent().AddListener(&count);

    OnOtherThread([&] { editor->BeginStateLoad(); });
    source.SetValue(0.5);
    proxy->UpdateValue(); // the proxy's tick
    OnOtherThread([&] { editor->EndStateLoad(); });
    proxy->UpdateValue();
    EXPECT_EQ(delivered, 0);
    driver.Pump();
    EXPECT_EQ(delivered, 1);
    EXPECT_DOUBLE_EQ(proxy->GetValue(), 0.5);
    proxy->GetValueChangedEvent().RemoveListener(&count);
    // The proxy goes with the editor, before its source.
    DropEditor();
}

// A skin's own command (a preset loaded from its menu) reads settings that change the skin: the
// command finishes on the skin it started on, and the new skin comes one turn later, in order
// with the bracket around it. Settings that keep the skin apply at once.
TEST_F(CStateLoadTest, ASkinsCommandThatChangesTheSkinSurvivesAndTheNewSkinComesNextTurn) {
    ASSERT_TRUE(editor->Open(top));
    auto& widget = editor->GetSkinWidget();
    Tovik::Serialization::CMemDataObject sameSkin;
    WriteSettings(sameSkin, 0.125, "");
    Tovik::Serialization::CMemDataObject otherSkin;
    WriteSettings(otherSkin, 0.75, second);
    editor->log.clear();

    bool keptDuringCommand = false;
    double gainDuringCommand = -1;
    StateCall command([&] {
        editor->DeSerialize(sameSkin);
        gainDuringCommand = Gain();
        editor->BeginStateLoad();
        editor->DeSerialize(otherSkin);
        editor->EndStateLoad();
        keptDuringCommand = widget.IsSkinLoaded(first.c_str(), 1.0) && widget.IsAlive();
    });
    SkinUITest::RightClickRunning(driver, widget, command);
    widget.SetRightClickAction(nullptr, false);

    EXPECT_DOUBLE_EQ(gainDuringCommand, 0.125);
    EXPECT_TRUE(keptDuringCommand);
    driver.Pump();
    EXPECT_EQ(editor->log, (StateLog{"begin", "load " + std::to_string(0.125), "end"}));
    EXPECT_TRUE(widget.IsSkinLoaded(second.c_str(), 1.0));
    EXPECT_DOUBLE_EQ(Gain(), 0.75);
    EXPECT_TRUE(Model().IsEnabled());
}

// A reload that another thread's settings ask for while a box of the skin is up waits for the
// box, and so does the end of the load behind it.
TEST_F(CStateLoadTest, SettingsFromAnotherThreadWaitForAModalBoxOfTheSkin) {
    ASSERT_TRUE(editor->Open(top));
    auto& widget = editor->GetSkinWidget();
    Tovik::Serialization::CMemDataObject document;
    WriteSettings(document, 0.75, second);
    editor->log.clear();

    StateLog inside;
    driver.OnIdle([&] {
        OnOtherThread([&] {
            editor->BeginStateLoad();
            editor->DeSerialize(document);
            editor->EndStateLoad();
        });
        driver.Pump();
        inside = editor->log;
        SkinUITest::CloseActiveBox(driver);
    });
    StateCall openBox([] { SkinUITest::ShowCloseBox(); });
    SkinUITest::RightClickRunning(driver, widget, openBox);
    widget.SetRightClickAction(nullptr, false);

    EXPECT_TRUE(inside.empty());
    driver.Pump();
    EXPECT_EQ(editor->log, (StateLog{"begin", "load " + std::to_string(0.5), "end"}));
    EXPECT_DOUBLE_EQ(Gain(), 0.75);
}

// The host restores settings naming the other skin, then saves before the window's thread has
// applied them: inside a box of the skin (whose loop would answer the save with the skin shown)
// and with the window's thread busy (the save cannot wait for it). The save carries the restored
// skin's values with it, so that restoring the save gives them back.
TEST_F(CStateLoadTest, ASaveWhileARestoreIsPendingWritesTheRestoredState) {
    for (const bool insideABox : {true, false}) {
        SCOPED_TRACE(insideABox ? "inside a box" : "window thread busy");
        DropEditor();
        MakeEditor();
        ASSERT_TRUE(editor->Open(top));
        Tovik::Serialization::CMemDataObject restore;
        WriteSettings(restore, 0.75, second);
        Param("gain")->SetValue(0.25);
        Tovik::Serialization::CMemDataObject saved;
        const auto restoreThenSave = [&] {
            editor->BeginStateLoad();
            editor->DeSerialize(restore);
            editor->EndStateLoad();
            EXPECT_TRUE(editor->Serialize(saved));
        };
        if (insideABox) {
            driver.OnIdle([&] {
                // The window's thread keeps serving the box's loop while the host saves.
                std::atomic<bool> done{false};
                std::thread host([&] {
                    restoreThenSave();
                    done = true;
                });
                while (!done) {
                    driver.Pump();
                    std::this_thread::yield();
                }
                host.join();
                SkinUITest::CloseActiveBox(driver);
            });
            StateCall openBox([] { SkinUITest::ShowCloseBox(); });
            SkinUITest::RightClickRunning(driver, editor->GetSkinWidget(), openBox);
            editor->GetSkinWidget().SetRightClickAction(nullptr, false);
        } else {
            OnOtherThread(restoreThenSave);
        }
        driver.Pump();
        ASSERT_TRUE(editor->GetSkinWidget().IsSkinLoaded(second.c_str(), 1.0));
        EXPECT_DOUBLE_EQ(Gain(), 0.75);

        Param("gain")->SetValue(0.1);
        editor->DeSerialize(saved);
        driver.Pump();
        EXPECT_DOUBLE_EQ(Gain(), 0.75);
    }
}

// The user changes the skin's value (an edit, or a gesture), then the host saves while the
// window's thread cannot answer: the save writes the state known after the change, so that
// restoring it gives the change back.
TEST_F(CStateLoadTest, AnEditBeforeASaveTheWindowDoesNotAnswerSurvivesTheRestore) {
    ASSERT_TRUE(editor->Open(top));
    const struct {
        const char* name;
        bool gesture;
    } edits[] = {{"an edit", false}, {"a gesture", true}};
    double value = 0.6;
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        value += 0.1;
        Tovik::DataModel::ICaptureParam& gain = *Param("gain");
        if (edit.gesture)
            gain.BeginCapture();
        gain.SetValue(value);
        if (edit.gesture) {
            driver.Pump();
            gain.EndCapture();
        }
        driver.Pump();
        Tovik::Serialization::CMemDataObject saved;
        // The window's thread waits for this one: the save goes unanswered.
        OnOtherThread([&] { EXPECT_TRUE(editor->Serialize(saved)); });
        Param("gain")->SetValue(0.1);
        editor->DeSerialize(saved);
        driver.Pump();
        EXPECT_DOUBLE_EQ(Gain(), value);
    }
}

// A document that cannot hold the skin's state (its objects refused, as a document refuses
// what would lie past its depth): the save says it failed, on the window's thread and from the
// host's, rather than leave the host a document without the skin.
TEST_F(CStateLoadTest, ASaveWhoseSkinStateIsRefusedAnswersFalse) {
    struct CRefusingObjects : Tovik::Serialization::CMemDataObject {
        using CMemDataObject::WriteObject;
        bool WriteObject(const char*, const Tovik::Serialization::ISerialize&) override {
            return false;
        }
    };
    ASSERT_TRUE(editor->Open(top));
    driver.Pump();
    CRefusingObjects refusing;
    EXPECT_FALSE(editor->Serialize(refusing));
    OnOtherThread([&] { EXPECT_FALSE(editor->Serialize(refusing)); });
    Tovik::Serialization::CMemDataObject saved;
    EXPECT_TRUE(editor->Serialize(saved));
}

// Posted work of each kind, pending when the editor goes with its skin loaded and its window
// open, never runs, and each temporary state is freed once (AddressSanitizer); the window's
// destruction no longer reaches the editor's commands.
TEST_F(CStateLoadTest, TheEditorGoesWithEachKindOfWorkPending) {
    struct SConnectRecorder : Tovik::Audio::Plugin::IConnectNotify {
        void SetConnected(bool connected) override { calls.push_back(connected); }
        std::vector<bool> calls;
    };
    const std::function<void()> pending[] = {
        [&] { editor->BeginStateLoad(); },
        [&] {
            Tovik::Serialization::CMemDataObject document;
            WriteSettings(document, 0.75, second);
            OnOtherThread([&] { editor->DeSerialize(document); });
        },
        [&] { editor->EndStateLoad(); },
        [&] { editor->SetScaleFactor(2.0); },
    };
    for (std::size_t i = 0; i < std::size(pending); ++i) {
        SCOPED_TRACE(i);
        SConnectRecorder notify;
        Tovik::Audio::Plugin::CGUIConnections connections;
        connections.GetTable().connectNotify = &notify;
        editor->SetGUIConnections(&connections);
        ASSERT_TRUE(editor->Open(top));
        if (i == 1)
            pending[i]();
        else
            OnOtherThread(pending[i]);
        DropEditor();
        driver.Pump();
        EXPECT_EQ(notify.calls, (std::vector<bool>{true}));
        MakeEditor();
    }
}

// The window thread changes the model's list of proxies (as a collection that grows does)
// while another thread begins and ends loads (ThreadSanitizer).
TEST_F(CStateLoadTest, TheProxyListGrowsOnTheWindowThreadWhileAnotherThreadLoads) {
    ASSERT_TRUE(editor->Open(top));
    std::deque<Tovik::DataModel::Objects::CMTCaptureParam> sources;
    std::thread loader([&] {
        for (int i = 0; i < 200; ++i) {
            editor->BeginStateLoad();
            editor->EndStateLoad();
        }
    });
    for (int i = 0; i < 200; ++i) {
        auto& source = sources.emplace_back();
        const std::string name = "item" + std::to_string(i);
        Model().AddConstParamTimerProxy(name.c_str(),
                                        new Tovik::DataModel::Objects::CConstCaptureParamTimerProxy(
                                            &source, Model().GetTimerProvider()),
                                        nullptr, true);
        if (i % 20 == 0)
            Model().RemoveObject(("item" + std::to_string(i / 2)).c_str());
        driver.Pump();
    }
    loader.join();
    driver.Pump();
    EXPECT_TRUE(Model().IsEnabled());
    // The proxies go with the editor, before their sources.
    DropEditor();
}

// A proxy's listener changes the model (adds an object, as a collection that grows with a value
// does) on the window thread while another thread begins and ends loads, which switch the
// proxies: neither takes the proxy list's lock and a proxy's in the other's order, and no proxy
// waits for its owner thread under its own lock (ThreadSanitizer's lock-order check; without it,
// a deadlock). Each kind the model lists: the timer proxy of a plug-in value, and the
// cross-thread parameter and action proxies of a model that lives on a thread of its own.
TEST_F(CStateLoadTest, AProxysListenerChangesTheModelWhileAnotherThreadLoads) {
    using namespace Tovik::DataModel;
    using Objects::CMTCaptureParam;
    enum class EKind { kTimerParam, kThreadParam, kThreadAction };
    for (const EKind kind : {EKind::kTimerParam, EKind::kThreadParam, EKind::kThreadAction}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ASSERT_TRUE(editor->Open(top));
        // The other model's thread, owning the sources of the cross-thread proxies.
        Tovik::System::CMessageLoop owner;
        ASSERT_TRUE(owner.Start(-1));
        Tovik::System::IThreadInvoker* client = Model().GetThreadInvoker();
        CMTCaptureParam driving;
        driving.m_info.SetMax(1.0);
        Objects::CAction action;
        Tovik::Core::IEventProvider* changed = nullptr;
        std::function<void(int)> change;
        switch (kind) {
        case EKind::kTimerParam: {
            auto* proxy =
                new Objects::CConstCaptureParamTimerProxy(&driving, Model().GetTimerProvider());
            ASSERT_TRUE(Model().AddConstParamTimerProxy("driving", proxy, nullptr, true));
            changed = &proxy->GetValueChangedEvent();
            change = [&driving, proxy](int i) {
                driving.SetValue(i % 2 ? 0.25 : 0.75);
                proxy->UpdateValue();
            };
            break;
        }
        case EKind::kThreadParam: {
            auto* proxy = new CConstCaptureParamMTProxy(&driving, client, &owner);
            ASSERT_TRUE(Model().AddConstParamProxy("driving", proxy, nullptr, true));
            changed = &proxy->GetValueChangedEvent();
            change = [&driving, &owner](int i) {
                StateCall set([&] { driving.SetValue(i % 2 ? 0.25 : 0.75); });
                owner.InvokeSync(&set, false);
            };
            break;
        }
        case EKind::kThreadAction: {
            auto* proxy = new Objects::CConstActionMTProxy(&action, client, &owner);
            ASSERT_TRUE(Model().AddActionProxy("driving", proxy, proxy, nullptr, true));
            changed = &proxy->GetEnabledChangedEvent();
            change = [&action, &owner](int i) {
                StateCall set([&] { action.SetEnabled(i % 2 == 0); });
                owner.InvokeSync(&set, false);
            };
            break;
        }
        }
        std::deque<CMTCaptureParam> sources;
        // Reached without the editor's lock: a posted delivery runs under its poster's lock,
        // which the editor takes under its own when a proxy goes.
        Tovik::AppEngine::ISkinModel& model = Model();
        StateCall grow([&] {
            const std::string name = "grown" + std::to_string(sources.size());
            model.AddConstParamTimerProxy(name.c_str(),
                                          new Objects::CConstCaptureParamTimerProxy(
                                              &sources.emplace_back(), model.GetTimerProvider()),
                                          nullptr, true);
        });
        changed->AddListener(&grow);
        constexpr int kRounds = 300;
        std::thread loader([&] {
            for (int i = 0; i < kRounds; ++i) {
                editor->BeginStateLoad();
                editor->EndStateLoad();
            }
        });
        for (int i = 0; i < kRounds; ++i) {
            change(i);
            driver.Pump();
        }
        loader.join();
        driver.Pump();
        changed->RemoveListener(&grow);
        EXPECT_FALSE(sources.empty());
        EXPECT_TRUE(Model().IsEnabled());
        // The proxies go with the editor, before their sources and the owner's thread.
        DropEditor();
        MakeEditor();
    }
}

// Attributes given to the editor are the variables of every later build, the plug-in's own
// among them; action and widget types given to it reach the skins it loads.
TEST_F(CStateLoadTest, AttributesAndCustomTypesReachTheSkinsTheEditorLoads) {
    struct SWidget : Tovik::AppEngine::ICustomWidget {
        Tovik::Core::IMessageLog* SetMessageLog(Tovik::Core::IMessageLog*) override {
            return nullptr;
        }
        bool Link(Tovik::AppEngine::IAppGuiConnect&) override { return true; }
        void Unlink() override {}
        Tovik::AppEngine::ICustomWidgetDrawer* GetDrawer() override { return nullptr; }
        Tovik::AppEngine::ICustomWidgetKeyboardHandler* GetKeyboardHandler() override {
            return nullptr;
        }
        Tovik::AppEngine::ICustomWidgetMouseHandler* GetMouseHandler() override { return nullptr; }
    };
    struct SWidgets : Tovik::AppEngine::ICustomWidgetFactory {
        Tovik::AppEngine::ICustomWidget*
        CreateWidget(const Tovik::Containers::IConstNamedAttributes&) const override {
            ++made;
            return new SWidget;
        }
        mutable int made = 0;
    };
    auto* actions = new Tovik::Testing::CTestActionFactory;
    auto* widgets = new SWidgets;
    EXPECT_TRUE(editor->AddCustomActionFactory("Test", actions, true));
    EXPECT_TRUE(editor->AddCustomWidgetFactory("METER_X", widgets, true));
    editor->SetVariable("THEME", "dark");
    const std::string themed = WriteSkin(
        "themed.timl", "<SKIN width=\"100\" height=\"50\"><MODEL><PARAM id=\"$THEME$_gain\"/>"
                       "<ACTION type=\"Test\" id=\"act\"/><PARAM "
                       "id=\"p$PLUGIN_INPUT_PARAMS_COUNT$\"/><REQUIRED_OBJECTS "
                       "object_ids=\"dark_gain;light_gain;act;p0\"/></MODEL><METER_X/></SKIN>");
    editor->ChangeSkinFile(themed.c_str());
    ASSERT_TRUE(editor->Open(top));
    EXPECT_NE(Param("dark_gain"), nullptr);
    EXPECT_NE(Param("p0"), nullptr);
    EXPECT_NE(Model().GetObjects().GetObject("act"), nullptr);
    EXPECT_FALSE(actions->created.empty());
    EXPECT_GT(widgets->made, 0);

    editor->SetVariable("THEME", "light");
    editor->SetScaleFactor(2.0);
    driver.Pump();
    EXPECT_EQ(Param("dark_gain"), nullptr);
    EXPECT_NE(Param("light_gain"), nullptr);
}

// The editor's model refresh counts as a change of the current gesture and raises the model's
// changed event; an undo state is recorded unless the history is restoring one.
TEST_F(CStateLoadTest, ModelRefreshAndUndoStates) {
    ASSERT_TRUE(editor->Open(top));
    auto& widget = editor->GetSkinWidget();
    int changed = 0;
    StateCall count([&] { ++changed; });
    widget.GetModelChangedEvent().AddListener(&count);
    const int counter = widget.GetChangeCounter();
    editor->GetModelRefreshCommand().Execute();
    EXPECT_EQ(widget.GetChangeCounter(), counter + 1);
    EXPECT_EQ(changed, 1);
    widget.GetModelChangedEvent().RemoveListener(&count);

    Tovik::Testing::CRecordingHistory history;
    Tovik::Audio::Plugin::CGUIConnections connections;
    connections.GetTable().historyManager = &history;
    editor->SetGUIConnections(&connections);
    editor->RecordUndoState();
    history.restoring = true;
    editor->RecordUndoState();
    EXPECT_EQ(history.records, 1);
    editor->SetGUIConnections(nullptr);
}

} // namespace
