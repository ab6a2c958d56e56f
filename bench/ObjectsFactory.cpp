// Creation through the class registry by (class GUID, interface GUID), against a reference in the
// same run: creating the same object with new directly. The difference is the registry's cost per
// creation (one key string, one hash lookup, two GUID comparisons); the ratio puts it beside the
// allocation that every creation pays anyway.

#include "core/runtime/ObjectsFactory.h"

#include <benchmark/benchmark.h>

namespace {

class IBenchShape {
public:
    static constexpr const char* InterfaceGUID = "{7C1D2E3F-4A5B-4C6D-8E9F-0A1B2C3D4E5F}";
    virtual int GetSides() const = 0;
    virtual ~IBenchShape() = default;
};

class CBenchSquare : public IBenchShape {
public:
    static constexpr const char* ClassGUID = "{8D2E3F4A-5B6C-4D7E-9FA0-1B2C3D4E5F60}";
    int GetSides() const override { return 4; }
};

} // namespace

template class Tovik::Runtime::TStaticFactory<CBenchSquare, IBenchShape>;

namespace {

void BM_CreateObjectByGUIDPair(benchmark::State& state) {
    for (auto _ : state) {
        auto* shape = static_cast<IBenchShape*>(
            Tovik::Runtime::CreateObject(CBenchSquare::ClassGUID, IBenchShape::InterfaceGUID));
        benchmark::DoNotOptimize(shape);
        delete shape;
    }
}

void BM_ReferenceNew(benchmark::State& state) {
    for (auto _ : state) {
        IBenchShape* shape = new CBenchSquare;
        benchmark::DoNotOptimize(shape);
        delete shape;
    }
}

} // namespace

BENCHMARK(BM_CreateObjectByGUIDPair);
BENCHMARK(BM_ReferenceNew);
