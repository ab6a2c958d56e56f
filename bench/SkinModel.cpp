// PCSynthesize per call over an analysis of 1,000 files: it runs on the GUI thread for every
// step of a drag on the map, so its time per call is what a user feels. The reference is the
// interpolation alone on the same map (the mapping's own lookup and barycentric sum); the ratio
// says what the action adds (reading the property, positions, snapping, setting the parameters
// inside one gesture).

#include "appengine/actions/PCADataPropertyValue.h"
#include "appengine/actions/PCSynthesizeAction.h"
#include "appengine/skin/actions/CustomAction.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/DynamicModelObjectFactory.h"
#include "math/geometry/PointSetMapping.h"
#include "math/geometry/PrincipalComponents.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Tovik;
using AppEngine::ModelActions::CPCADataPropertyValue;

constexpr int kFiles = 1000;
constexpr int kParams = 8;

// Named model objects for the action to link to.
class CBenchModel : public AppEngine::IAppModelConnect {
public:
    CBenchModel() {
        for (int i = 0; i < kParams; ++i)
            params.push_back(AddParam(("p" + std::to_string(i)).c_str()));
        x = AddParam("x");
        y = AddParam("y");
        property = new DataModel::Objects::CCaptureCustomProperty();
        objects.AddObject("pca", factory.CreateCustomPropertyObject(property, true), true);

        std::mt19937 rng(42);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        CPCADataPropertyValue value;
        value.GetModel().SetVariablesCount(kParams);
        std::vector<double> sample(kParams);
        for (int f = 0; f < kFiles; ++f) {
            for (double& v : sample)
                v = u(rng);
            value.GetModel().AddSample(sample.data());
        }
        value.Update();
        property->SetValue(value);
    }

    Runtime::IDynamicObject* GetObject(const char* identifier) override {
        return objects.GetObject(identifier);
    }
    System::IThreadInvoker* GetThreadInvoker() override { return nullptr; }
    System::ITimerProvider* GetTimerProvider() override { return nullptr; }

    const CPCADataPropertyValue& Value() const {
        return *static_cast<const CPCADataPropertyValue*>(
            property->GetValue().GetConstInterface(CPCADataPropertyValue::ClassGUID));
    }

    DataModel::CDynamicModelObjectFactory factory;
    Runtime::CDynamicObjectsDictionary objects;
    std::vector<DataModel::Objects::CCaptureParam*> params;
    DataModel::Objects::CCaptureParam* x = nullptr;
    DataModel::Objects::CCaptureParam* y = nullptr;
    DataModel::Objects::CCaptureCustomProperty* property = nullptr;

private:
    DataModel::Objects::CCaptureParam* AddParam(const char* name) {
        auto* param = new DataModel::Objects::CCaptureParam();
        param->m_info.SetMin(0);
        param->m_info.SetMax(1);
        objects.AddObject(name, factory.CreateParamObject(param, true), true);
        return param;
    }
};

// Positions along a drag across the map.
double DragPosition(std::size_t step) {
    return 0.05 + 0.9 * static_cast<double>(step % 97) / 96.0;
}

void BM_PCSynthesize(benchmark::State& state) {
    CBenchModel model;
    std::string ids;
    for (int i = 0; i < kParams; ++i)
        ids += (i ? ";p" : "p") + std::to_string(i);
    Containers::CNamedAttributes attributes;
    attributes.SetAttribute("property_id", "pca");
    attributes.SetAttribute("x_param_id", "x");
    attributes.SetAttribute("y_param_id", "y");
    attributes.SetAttribute("param_ids", ids.c_str());
    AppEngine::ModelActions::CPCSynthesizeActionFactory factory;
    std::unique_ptr<AppEngine::ICustomAction> action(factory.CreateAction(attributes));
    if (!action->Link(model)) {
        state.SkipWithError("link failed");
        return;
    }
    std::size_t step = 0;
    model.x->BeginCapture();
    for (auto _ : state) {
        model.x->SetValue(DragPosition(step));
        model.y->SetValue(DragPosition(step * 7 + 3));
        action->Execute();
        benchmark::DoNotOptimize(model.params[0]->GetValue());
        ++step;
    }
    model.x->EndCapture();
    action->Unlink();
}
BENCHMARK(BM_PCSynthesize)->Unit(benchmark::kMicrosecond);

void BM_ReferenceInterpolate(benchmark::State& state) {
    CBenchModel model;
    const Math::CPointSetMapping& mapping = model.Value().GetMapping();
    std::vector<double> values(kParams);
    std::size_t step = 0;
    for (auto _ : state) {
        const int closest =
            mapping.Interpolate(DragPosition(step), DragPosition(step * 7 + 3), values.data());
        benchmark::DoNotOptimize(closest);
        benchmark::DoNotOptimize(values.data());
        ++step;
    }
}
BENCHMARK(BM_ReferenceInterpolate)->Unit(benchmark::kMicrosecond);

} // namespace
