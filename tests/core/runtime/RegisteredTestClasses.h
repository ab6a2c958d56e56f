#pragma once

// Small classes that the test program registers with the class registry (in
// RegisteredTestClasses.cpp), to exercise creation and destruction by GUID pair. Each counts its
// live instances so that tests can see what was created and deleted.

#include "core/runtime/DynamicPropertyValueLoader.h"

namespace Tovik::Runtime::Testing {

class ITestShape {
public:
    static constexpr const char* InterfaceGUID = "{0C4B1E2A-5D3F-4A6B-8C7D-9E0F1A2B3C4D}";
    virtual int GetSides() const = 0;
    virtual ~ITestShape() = default;
};

class ITestNamed {
public:
    static constexpr const char* InterfaceGUID = "{1D5C2F3B-6E4A-4B7C-9D8E-0F1A2B3C4D5E}";
    virtual const char* GetName() const = 0;
    virtual ~ITestNamed() = default;
};

template <class Derived>
class TLiveCount {
public:
    static inline int alive = 0;
    TLiveCount() { ++alive; }
    TLiveCount(const TLiveCount&) { ++alive; }
    ~TLiveCount() { --alive; }
};

// Registered under two interfaces.
class CTestSquare : public ITestShape, public ITestNamed, public TLiveCount<CTestSquare> {
public:
    static constexpr const char* ClassGUID = "{2E6D3A4C-7F5B-4C8D-AE9F-1A2B3C4D5E6F}";
    int GetSides() const override { return 4; }
    const char* GetName() const override { return "square"; }
};

class CTestTriangle : public ITestShape, public TLiveCount<CTestTriangle> {
public:
    static constexpr const char* ClassGUID = "{3F7E4B5D-8A6C-4D9E-BF0A-2B3C4D5E6F70}";
    int GetSides() const override { return 3; }
};

// A loader that reads nothing, for the named runtime factories.
class CTestLoader : public DataModel::Objects::IDynamicPropertyValueLoader,
                    public TLiveCount<CTestLoader> {
public:
    static constexpr const char* ClassGUID = "{4A8F5C6E-9B7D-4EAF-80B1-3C4D5E6F7081}";
    DataModel::Objects::IDynamicPropertyValue* Load(const char*) override { return nullptr; }
};

} // namespace Tovik::Runtime::Testing
