#pragma once

#include "support/IncrementalView.h"

// Helpers shared by the serialization tests: an incremental view over any stream, small
// registered test classes for typed pointers, and readers that keep what they read.

#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <memory>
#include <string>

namespace Tovik::Serialization::Testing {

using Tovik::Testing::CIncrementalView;

// An object that writes whatever its callback writes.
template <class F>
class TWriter : public virtual ISerialize {
public:
    explicit TWriter(F write)
        : m_write(write) {}
    bool Serialize(IWriteDataStream& stream) const override { return m_write(stream); }

private:
    F m_write;
};

template <class F>
TWriter<F> MakeWriter(F write) {
    return TWriter<F>(write);
}

// An object that runs its callback on the stream it is read from.
template <class F>
class TReader : public virtual IDeSerialize {
public:
    explicit TReader(F read)
        : m_read(read) {}
    bool DeSerialize(const IReadDataStream& stream) override { return m_read(stream); }

private:
    F m_read;
};

template <class F>
TReader<F> MakeReader(F read) {
    return TReader<F>(read);
}

// A text read from a stream, owned ("" when the read failed or gave null).
std::string ReadText(const IReadDataStream& stream, const char* name);
int ReadIntOr(const IReadDataStream& stream, const char* name, int fallback);

// Shapes: a test interface with two registered classes and one class that is not registered.
class ITestShape : public virtual ITypeSerializable {
public:
    static constexpr const char* InterfaceGUID = "{5E0C6B1A-3F2D-4c8e-9A71-2B6D0E4F8C13}";
    virtual double GetSize() const = 0;
};

// One double "side"; a complete stream without it fails.
class CTestSquare : public ITestShape {
public:
    static constexpr const char* ClassGUID = "{A1B2C3D4-E5F6-4a7b-8C9D-0E1F2A3B4C5D}";
    static int s_live;

    CTestSquare() { ++s_live; }
    explicit CTestSquare(double side)
        : m_side(side) {
        ++s_live;
    }
    ~CTestSquare() override { --s_live; }

    double GetSize() const override { return m_side; }
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(IWriteDataStream& stream) const override;
    bool DeSerialize(const IReadDataStream& stream) override;

    double m_side = 0;
    int m_initialized = 0;
};

class CTestCircle : public ITestShape {
public:
    static constexpr const char* ClassGUID = "{0F9E8D7C-6B5A-4d3c-2B1A-0F9E8D7C6B5A}";

    double GetSize() const override { return m_radius; }
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(IWriteDataStream& stream) const override;
    bool DeSerialize(const IReadDataStream& stream) override;

    double m_radius = 0;
};

// Not registered with the factory registry.
class CTestTriangle : public ITestShape {
public:
    static constexpr const char* ClassGUID = "{11111111-2222-4333-8444-555555555555}";

    double GetSize() const override { return 3; }
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(IWriteDataStream& stream) const override;
    bool DeSerialize(const IReadDataStream&) override { return true; }
};

} // namespace Tovik::Serialization::Testing
