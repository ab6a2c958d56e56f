#pragma once

#include "core/Command.h"
#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/CaptureObjectWrapper.h"
#include "datamodel/capture/ConstantToCaptureParamAdapter.h"
#include "math/functions/ParametrizedFunction.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Tovik::DataModel::Objects {

// A read-only model object (a param, a curve or a surface) whose value is a formula over other
// model objects. Each name of the formula (a parametrized function of T) is bound to the model
// object of that id: the object listens to it, copies its value (a number, or a clone of its
// function) into the formula's placeholders of that name whenever it changes and then tells its
// own listeners once. Nothing is evaluated here: the value is the formula's root function, which
// readers evaluate when they need numbers. A gesture on any bound source is a gesture on the
// object: one begin when the first source begins, one end when the last one ends (the object's
// own IsCapturing stays false: it only reports the events).
//
// TBase is the object the value lives in (CConstantToCaptureParamAdapter, CCaptureCurve or
// CCaptureSurface), built over the root function without owning it; TInterface the read-only
// interface under which the skin model keeps the object.
//
// Ownership: owns the parametrized function (and the tree under the base's value) and one handler
// per bound name; the sources are borrowed. A handler's listeners leave its source before the
// handler goes: on Disconnect, on the destructor and when its name is bound again, so a source may
// outlive the object. A source must stay alive while it is bound.
// Threads: none of its own; the thread that changes the sources (the skin model's). Every step
// notifies last, so a listener may bind, rebind or disconnect from inside a notification. Not for
// the audio thread.
// The formula objects one formula object reads, whatever their kind: followed to find a formula
// that would read itself.
class IFormulaSources {
public:
    // Calls add with each bound source that is a formula object itself.
    virtual void
    ForEachFormulaSource(const std::function<void(const IFormulaSources*)>& add) const = 0;
    // Whether source is the formula object target or reads it, directly or through other
    // formula objects: a formula that reads itself copies its own value into itself on every
    // change. Each object is visited once.
    static bool Reads(const IFormulaSources* source, const IFormulaSources* target);

protected:
    ~IFormulaSources() = default;
};

template <class T, class TBase, class TInterface>
class TParametrizedCaptureObject : public TBase, public virtual TInterface, public IFormulaSources {
public:
    using CParametrizedFunction = Math::TIParametrizedFunction<T>;
    using IConstParamSource = TIConstCaptureObject<double, IConstParamInfo>;
    using IConstCurveSource = TIConstCaptureObject<const Math::IFunction&, IConstCurveInfo>;
    using IConstSurfaceSource =
        TIConstCaptureObject<const Math::IBinaryFunction&, IConstSurfaceInfo>;

    // Takes over the function, which must not be null; nothing is bound yet.
    explicit TParametrizedCaptureObject(CParametrizedFunction* function)
        : TBase(function->GetFunction(), false)
        , m_function(function) {}
    ~TParametrizedCaptureObject() override { Disconnect(); }

    TParametrizedCaptureObject(const TParametrizedCaptureObject&) = delete;
    TParametrizedCaptureObject& operator=(const TParametrizedCaptureObject&) = delete;

    // Binds the formula's name to the source: a binding the name had before is removed first
    // (its listeners leave the old source and its share of a gesture goes), the new source's
    // gesture counts when it is in one, and its value is copied in. A null source only removes
    // the old binding; a null or empty name does nothing.
    void ConnectParam(const char* name, const IConstParamSource* source) {
        Bind(m_params, name, source);
    }
    void ConnectCurve(const char* name, const IConstCurveSource* source) {
        Bind(m_curves, name, source);
    }
    void ConnectSurface(const char* name, const IConstSurfaceSource* source) {
        Bind(m_surfaces, name, source);
    }

    void
    ForEachFormulaSource(const std::function<void(const IFormulaSources*)>& add) const override {
        const auto visit = [&add](const auto& table) {
            for (const auto& [name, handler] : table)
                add(dynamic_cast<const IFormulaSources*>(&handler->GetSource()));
        };
        visit(m_params);
        visit(m_curves);
        visit(m_surfaces);
    }
    // Leaves every source; the formula keeps the values it last received. A gesture in progress
    // is dropped without an end notification. Nothing is notified.
    void Disconnect() override {
        m_captureCount = 0;
        Clear(m_params);
        Clear(m_curves);
        Clear(m_surfaces);
    }

private:
    // One bound name: listens to its source's value and gesture events for its whole life.
    template <class TSource>
    class THandler {
    public:
        THandler(TParametrizedCaptureObject& owner, const char* name, const TSource& source)
            : m_owner(owner)
            , m_name(name)
            , m_source(source)
            , m_onBegin(this, &THandler::OnBeginCapture)
            , m_onEnd(this, &THandler::OnEndCapture)
            , m_onChanged(this, &THandler::OnValueChanged)
            , m_inGesture(source.IsCapturing()) {
            m_source.GetBeginCaptureEvent().AddListener(&m_onBegin);
            m_source.GetEndCaptureEvent().AddListener(&m_onEnd);
            m_source.GetValueChangedEvent().AddListener(&m_onChanged);
        }
        ~THandler() {
            m_source.GetBeginCaptureEvent().RemoveListener(&m_onBegin);
            m_source.GetEndCaptureEvent().RemoveListener(&m_onEnd);
            m_source.GetValueChangedEvent().RemoveListener(&m_onChanged);
        }
        THandler(const THandler&) = delete;
        THandler& operator=(const THandler&) = delete;

        // The source's gesture counts once on the owner, from its begin to its end.
        void OnBeginCapture() {
            if (m_inGesture)
                return;
            m_inGesture = true;
            m_owner.JoinGesture();
        }
        void OnEndCapture() {
            if (!m_inGesture)
                return;
            m_inGesture = false;
            m_owner.LeaveGesture();
        }
        void OnValueChanged() { m_owner.Receive(m_name.c_str(), m_source.GetValue()); }

        bool IsInGesture() const { return m_inGesture; }
        const TSource& GetSource() const { return m_source; }

    private:
        TParametrizedCaptureObject& m_owner;
        const std::string m_name;
        const TSource& m_source;
        Core::TCommand<THandler> m_onBegin;
        Core::TCommand<THandler> m_onEnd;
        Core::TCommand<THandler> m_onChanged;
        // Whether the source's gesture counts on the owner now; a source in a gesture when it is
        // bound counts from the start.
        bool m_inGesture;
    };

    template <class TSource>
    using TTable = std::map<std::string, std::unique_ptr<THandler<TSource>>, std::less<>>;

    // The gesture count changes by the old binding's share and the new one's, and the listeners
    // hear only the net change: rebinding a name in a gesture to a source in a gesture keeps the
    // gesture going; rebinding it to an idle source ends it when it was the last one.
    template <class TSource>
    void Bind(TTable<TSource>& table, const char* name, const TSource* source) {
        if (!name || !*name)
            return;
        const int countBefore = m_captureCount;
        if (const auto bound = table.find(name); bound != table.end()) {
            if (bound->second->IsInGesture())
                --m_captureCount;
            table.erase(bound);
        }
        THandler<TSource>* handler = nullptr;
        if (source) {
            auto made = std::make_unique<THandler<TSource>>(*this, name, *source);
            handler = made.get();
            table.emplace(name, std::move(made));
            if (handler->IsInGesture())
                ++m_captureCount;
        }
        if (countBefore == 0 && m_captureCount > 0)
            this->NotifyBeginCapture();
        else if (countBefore > 0 && m_captureCount == 0)
            this->NotifyEndCapture();
        // A gesture listener may have rebound or disconnected the name meanwhile.
        const auto bound = table.find(name);
        if (handler && bound != table.end() && bound->second.get() == handler)
            handler->OnValueChanged();
    }

    template <class TSource>
    static void Clear(TTable<TSource>& table) {
        TTable<TSource> handlers;
        handlers.swap(table);
    }

    void JoinGesture() {
        if (++m_captureCount == 1)
            this->NotifyBeginCapture();
    }
    void LeaveGesture() {
        if (m_captureCount > 0 && --m_captureCount == 0)
            this->NotifyEndCapture();
    }

    // Copies a source's value into the placeholders of its name; tells the listeners when the
    // formula uses the name.
    void Receive(const char* name, double value) {
        if (m_function->SetParamValue(name, value))
            this->NotifyValueChanged();
    }
    void Receive(const char* name, const Math::IFunction& curve) {
        if (m_function->SetCurve(name, curve))
            this->NotifyValueChanged();
    }
    void Receive(const char* name, const Math::IBinaryFunction& surface) {
        if (m_function->SetSurface(name, surface))
            this->NotifyValueChanged();
    }

    std::unique_ptr<CParametrizedFunction> m_function;
    TTable<IConstParamSource> m_params;
    TTable<IConstCurveSource> m_curves;
    TTable<IConstSurfaceSource> m_surfaces;
    int m_captureCount = 0;
};

// The formula-driven param, curve and surface of a skin model.
using CParametrizedCaptureParam =
    TParametrizedCaptureObject<Math::IConstant, CConstantToCaptureParamAdapter,
                               TIConstCaptureObjectWrapper<double, IConstParamInfo>>;
using CParametrizedCaptureCurve = TParametrizedCaptureObject<
    Math::IFunction, CCaptureCurve,
    TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>>;
using CParametrizedCaptureSurface = TParametrizedCaptureObject<
    Math::IBinaryFunction, CCaptureSurface,
    TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>>;

extern template class TParametrizedCaptureObject<
    Math::IConstant, CConstantToCaptureParamAdapter,
    TIConstCaptureObjectWrapper<double, IConstParamInfo>>;
extern template class TParametrizedCaptureObject<
    Math::IFunction, CCaptureCurve,
    TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>>;
extern template class TParametrizedCaptureObject<
    Math::IBinaryFunction, CCaptureSurface,
    TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>>;

} // namespace Tovik::DataModel::Objects
