#pragma once

// Fixtures shared by the function-object tests: an incremental view of a stored state, creation
// by GUID, a curve that counts its evaluations and destructions, typed-pointer round trips
// through a memory data object, the infinity and NaN of their tables of values, and bitwise
// comparison of doubles (NaN equal to NaN).

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/Function.h"
#include "serialization/DataStream.h"
#include "serialization/MemDataObject.h"
#include "serialization/TypeSerializer.h"
#include "support/IncrementalView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace Tovik::Math::Testing {

// The incremental view of a stored state that every test of these objects uses.
using Tovik::Testing::CIncrementalView;

// A new object of the class with that GUID, seen through I, from the class registry (null when
// the pair is not registered).
template <class I>
std::unique_ptr<I> Create(const char* classGUID) {
    return std::unique_ptr<I>(
        static_cast<I*>(Tovik::Runtime::CreateObject(classGUID, I::InterfaceGUID)));
}

// A curve f(x) = scale * x that counts how often it was evaluated and how many of its objects
// were destroyed. Not registered: it stores itself under a class GUID the registry does not know.
class CTrackedFunction : public virtual IFunction {
public:
    explicit CTrackedFunction(double scale = 1.0, int* destroyed = nullptr)
        : m_scale(scale)
        , m_destroyed(destroyed) {}
    CTrackedFunction(const CTrackedFunction& other)
        : m_scale(other.m_scale)
        , m_destroyed(other.m_destroyed) {}
    ~CTrackedFunction() override {
        if (m_destroyed)
            ++*m_destroyed;
    }

    double Evaluate(double x) const override {
        ++evaluations;
        return m_scale * x;
    }
    IFunction* Clone() const override { return new CTrackedFunction(*this); }
    const char* GetClassGUID() const override { return "{00000000-0000-0000-0000-00000000F00D}"; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return stream.WriteDouble("scale", m_scale);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        return stream.ReadDouble("scale", m_scale);
    }

    mutable int evaluations = 0;

private:
    double m_scale;
    int* m_destroyed;
};

// Writes the object as a typed pointer named "object" into a memory data object.
inline std::unique_ptr<Serialization::CMemDataObject>
StoreTyped(const Serialization::ITypeSerializable* object) {
    auto stored = std::make_unique<Serialization::CMemDataObject>();
    EXPECT_TRUE(stored->WriteObject("object", Serialization::CTypeSerializer(object)));
    return stored;
}

// Reads the typed pointer "object" back into a new object created by class GUID.
template <class T>
std::unique_ptr<T> LoadTyped(const Serialization::IReadDataStream& stream) {
    T* object = nullptr;
    Serialization::TRuntimeDeSerializer<T> reader(&object);
    EXPECT_TRUE(stream.ReadObject("object", reader));
    return std::unique_ptr<T>(object);
}

// Writes the object's own entries into a memory data object.
inline std::unique_ptr<Serialization::CMemDataObject>
Store(const Serialization::ISerialize& object) {
    auto stored = std::make_unique<Serialization::CMemDataObject>();
    object.Serialize(*stored);
    return stored;
}

// Runs check on the child stream stored under name; false when there is none.
template <class Check>
bool InspectChild(const Serialization::IReadDataStream& stream, const char* name, Check check) {
    class CInspector : public virtual Serialization::IDeSerialize {
    public:
        explicit CInspector(Check& check)
            : m_check(check) {}
        bool DeSerialize(const Serialization::IReadDataStream& child) override {
            m_check(child);
            return true;
        }

    private:
        Check& m_check;
    } inspector(check);
    return stream.ReadObject(name, inspector);
}

inline constexpr double kInf = std::numeric_limits<double>::infinity();
// The quiet NaN without payload.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Equal bit patterns, or both NaN.
inline bool SameDouble(double a, double b) {
    if (std::isnan(a) && std::isnan(b))
        return true;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

} // namespace Tovik::Math::Testing
