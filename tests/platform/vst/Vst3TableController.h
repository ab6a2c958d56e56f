#pragma once

#include "vst/vst3/Controller.h"
#include "vst/vst3/FObject.h"
#include "vst/vst3/String128.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace Tovik::Testing::Vst3 {

// An edit controller over a table of parameters, for the hosting tests that need parameter
// tables the test modules lack: parameter i has id 1000 + i, the title "P" + i, plain value
// 10 x normalized and no texts; the declared count may be anything, and only the first
// `described` indexes are described. It records the ids that reach setParamNormalized.
class CVst3TableController : public Steinberg::FObjectWith<Steinberg::Vst::IEditController> {
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    using tresult = Steinberg::tresult;

    struct SParam {
        Steinberg::int32 flags = 0;
        Steinberg::int32 stepCount = 0;
    };

    CVst3TableController(int count, std::vector<SParam> described)
        : m_count(count)
        , m_params(std::move(described))
        , m_values(m_params.size(), 0.25) {}
    // count parameters of which the listed indexes are automatable, 10 described.
    CVst3TableController(int count, const std::vector<int>& automatable)
        : CVst3TableController(count, std::vector<SParam>(10)) {
        for (int index : automatable)
            m_params[static_cast<std::size_t>(index)].flags =
                Steinberg::Vst::ParameterInfo::kCanAutomate;
    }

    tresult initialize(FUnknown*) override { return Steinberg::kResultOk; }
    tresult terminate() override { return Steinberg::kResultOk; }
    tresult setComponentState(Steinberg::IBStream*) override { return Steinberg::kResultOk; }
    tresult setState(Steinberg::IBStream*) override { return Steinberg::kResultOk; }
    tresult getState(Steinberg::IBStream*) override { return Steinberg::kResultOk; }
    Steinberg::int32 getParameterCount() override { return m_count; }
    tresult getParameterInfo(Steinberg::int32 index, Steinberg::Vst::ParameterInfo& info) override {
        if (index < 0 || index >= static_cast<int>(m_params.size()))
            return Steinberg::kInvalidArgument;
        info.id = static_cast<ParamID>(1000 + index);
        char title[16];
        std::snprintf(title, sizeof(title), "P%d", index);
        Steinberg::Vst::Utf8ToString128(title, info.title);
        info.flags = m_params[static_cast<std::size_t>(index)].flags;
        info.stepCount = m_params[static_cast<std::size_t>(index)].stepCount;
        return Steinberg::kResultOk;
    }
    tresult getParamStringByValue(ParamID, ParamValue, Steinberg::Vst::String128) override {
        return Steinberg::kResultFalse;
    }
    tresult getParamValueByString(ParamID, Steinberg::Vst::TChar*, ParamValue&) override {
        return Steinberg::kResultFalse;
    }
    ParamValue normalizedParamToPlain(ParamID, ParamValue v) override { return v * 10.0; }
    ParamValue plainParamToNormalized(ParamID, ParamValue v) override { return v / 10.0; }
    ParamValue getParamNormalized(ParamID id) override { return m_values[Slot(id)]; }
    tresult setParamNormalized(ParamID id, ParamValue value) override {
        m_values[Slot(id)] = value;
        sent.push_back(id);
        return Steinberg::kResultOk;
    }
    tresult setComponentHandler(Steinberg::Vst::IComponentHandler*) override {
        return Steinberg::kResultOk;
    }
    Steinberg::IPlugView* createView(Steinberg::FIDString) override { return nullptr; }

    std::vector<ParamID> sent;

private:
    static std::size_t Slot(ParamID id) { return static_cast<std::size_t>(id - 1000); }

    int m_count;
    std::vector<SParam> m_params;
    std::vector<double> m_values;
};

} // namespace Tovik::Testing::Vst3
