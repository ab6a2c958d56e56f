#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "math/functions/DynamicPropertyValue.h"
#include "math/functions/Function.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// Value objects and listeners shared by the capture tests. The value classes count their live
// instances, so a test sees every deletion (and ASan any double one).
namespace Tovik::Testing {

// f(x) = slope * x.
class CCountedFunction : public virtual Math::IFunction {
public:
    explicit CCountedFunction(double slope = 1.0)
        : m_slope(slope) {
        ++s_alive;
    }
    CCountedFunction(const CCountedFunction& other)
        : CCountedFunction(other.m_slope) {}
    ~CCountedFunction() override { --s_alive; }

    double Evaluate(double x) const override { return m_slope * x; }
    Math::IFunction* Clone() const override { return new CCountedFunction(*this); }
    const char* GetClassGUID() const override { return nullptr; }
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }

    static inline int s_alive = 0;

private:
    double m_slope;
};

// z(x, y) = x + y + offset.
class CCountedSurface : public virtual Math::IBinaryFunction {
public:
    explicit CCountedSurface(double offset = 0.0)
        : m_offset(offset) {
        ++s_alive;
    }
    CCountedSurface(const CCountedSurface& other)
        : CCountedSurface(other.m_offset) {}
    ~CCountedSurface() override { --s_alive; }

    double Evaluate(double x, double y) const override { return x + y + m_offset; }
    Math::IBinaryFunction* Clone() const override { return new CCountedSurface(*this); }
    const char* GetClassGUID() const override { return nullptr; }
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }

    static inline int s_alive = 0;

private:
    double m_offset;
};

// A property value with one number as its content; values of this class are equal when their
// numbers are.
class CNumberProperty : public virtual DataModel::Objects::IDynamicPropertyValue {
public:
    static constexpr const char* ClassGUID = "{6E1A4D32-0B77-4C1B-9F4A-2D0C5B8E7A11}";

    explicit CNumberProperty(int number = 0)
        : m_number(number) {
        ++s_alive;
    }
    CNumberProperty(const CNumberProperty& other)
        : CNumberProperty(other.m_number) {}
    ~CNumberProperty() override { --s_alive; }

    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }

    const void* GetConstInterface(const char* guid) const override {
        return guid && std::string_view(guid) == ClassGUID ? this : nullptr;
    }
    void* GetInterface(const char* guid) override {
        return const_cast<void*>(std::as_const(*this).GetConstInterface(guid));
    }
    IDynamicPropertyValue* Clone() const override { return new CNumberProperty(*this); }
    bool IsEqual(const IDynamicPropertyValue& other) const override {
        const auto* number =
            static_cast<const CNumberProperty*>(other.GetConstInterface(ClassGUID));
        return number && number->m_number == m_number;
    }
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }

    static inline int s_alive = 0;

private:
    int m_number;
};

// Takes over a new[] text (a value's text form) and returns it; "(null)" for null.
inline std::string TakeText(char* text) {
    std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string("(null)");
}

// A listener that runs a function (counting by default); it registers itself on an event for
// its lifetime unless told otherwise.
class CListener : public Core::ICommand {
public:
    explicit CListener(Core::IEventProvider& event, std::function<void()> action = {})
        : m_event(&event)
        , m_action(std::move(action)) {
        m_event->AddListener(this);
    }
    ~CListener() override {
        if (m_event)
            m_event->RemoveListener(this);
    }
    CListener(const CListener&) = delete;
    CListener& operator=(const CListener&) = delete;

    void Execute() override {
        ++m_count;
        if (m_action)
            m_action();
    }
    // Leaves the event (from inside Execute too).
    void Leave() {
        if (m_event)
            m_event->RemoveListener(this);
        m_event = nullptr;
    }
    int GetCount() const { return m_count; }

private:
    Core::IEventProvider* m_event;
    std::function<void()> m_action;
    int m_count = 0;
};

} // namespace Tovik::Testing
