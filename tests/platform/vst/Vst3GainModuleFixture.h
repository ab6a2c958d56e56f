/*
 * Gives each test the VST3 gain module loaded, with its factory and the control function that
 * reads the module's log and live object count. SetUp goes through Load, and TearDown through
 * Unload, which releases the factory, checks for leftover objects and frees the module. Objects
 * from Create belong to the test and must be released before TearDown, or the count of live
 * objects is not zero.
 */
#pragma once

#include "audio/pluginhost/ModuleLoading.h"
#include "plugins/vst3/Vst3TestControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tovik::Testing::Vst3 {

// Loads the gain module as the hosting code does: "InitDll" on the first load only, the factory,
// and at the end "ExitDll" when this is the last reference, then the release.
class CVst3GainModuleFixture : public testing::Test {
protected:
    void SetUp() override {
        Load();
        // Load does not check the factory's answer itself, so a null one is caught here.
        ASSERT_NE(m_factory, nullptr);
    }
    void TearDown() override { Unload(); }

    void Load() {
        bool firstLoad = false;
        m_module = Tovik::Audio::PluginHost::LoadModule(TOVIK_TEST_VST3_GAIN, &firstLoad);
        ASSERT_NE(m_module, nullptr) << Tovik::Audio::PluginHost::GetModuleLoadError();
        auto init = reinterpret_cast<Steinberg::InitModuleProc>(
            Tovik::Audio::PluginHost::GetModuleProc(m_module, Steinberg::kInitModuleProcName));
        ASSERT_NE(init, nullptr);
        if (firstLoad) {
            ASSERT_TRUE(init());
        }
        auto getFactory = reinterpret_cast<Steinberg::GetFactoryProc>(
            Tovik::Audio::PluginHost::GetModuleProc(m_module, Steinberg::kGetFactoryProcName));
        ASSERT_NE(getFactory, nullptr);
        m_factory = getFactory();
        m_control = reinterpret_cast<ControlProc>(
            Tovik::Audio::PluginHost::GetModuleProc(m_module, kControlProcName));
        ASSERT_NE(m_control, nullptr);
        // Drops what loading has logged, so that a test reads its own calls.
        TakeLog();
    }

    void Unload() {
        if (m_factory != nullptr) {
            m_factory->release();
            // The pointers are cleared once given back, so a second Unload finds nothing to do.
            m_factory = nullptr;
        }
        if (m_module == nullptr) {
            return;
        }
        // Read while the module is still loaded, since the control function lives in it.
        EXPECT_EQ(m_control(kControlLiveObjects, 0, nullptr), 0);
        auto exit = reinterpret_cast<Steinberg::ExitModuleProc>(
            Tovik::Audio::PluginHost::GetModuleProc(m_module, Steinberg::kExitModuleProcName));
        // The count is taken before FreeModule lowers it, so 1 means that no other load remains.
        // The exit function may be missing, unlike the init function that Load demands.
        if (exit != nullptr && Tovik::Audio::PluginHost::GetModuleLoadCount(m_module) == 1) {
            exit();
        }
        EXPECT_TRUE(Tovik::Audio::PluginHost::FreeModule(m_module));
        m_module = nullptr;
        m_control = nullptr;
    }

    // Taking also empties the module's log: the next call returns what was logged since.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> log;
        m_control(kControlTakeLog, 0, &log);
        return log;
    }

    // An object of the module's class cid as interface I; null when refused.
    template <class I>
    I* Create(const Steinberg::TUID cid) {
        void* obj = nullptr;
        if (m_factory->createInstance(cid, I::iid, &obj) != Steinberg::kResultOk) {
            EXPECT_EQ(obj, nullptr);
            return nullptr;
        }
        return static_cast<I*>(obj);
    }

    // A successful query hands out a reference, which is released at once, so asking leaves the
    // object's count as it was.
    template <class I>
    static bool Answers(Steinberg::FUnknown* object) {
        void* obj = nullptr;
        if (object->queryInterface(I::iid, &obj) != Steinberg::kResultOk) {
            EXPECT_EQ(obj, nullptr);
            return false;
        }
        static_cast<Steinberg::FUnknown*>(obj)->release();
        return true;
    }

    Tovik::Audio::PluginHost::ModuleHandle m_module = nullptr;
    Steinberg::IPluginFactory* m_factory = nullptr;
    ControlProc m_control = nullptr;
};

} // namespace Tovik::Testing::Vst3
