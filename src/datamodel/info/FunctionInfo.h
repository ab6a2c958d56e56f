#pragma once

#include "core/Command.h"
#include "core/Ownership.h"
#include "datamodel/info/ObjectInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "math/functions/Function.h"

namespace Tovik::DataModel::Objects {

// What curve and surface descriptions share: AxesCount parameter descriptions (the arguments,
// then the value as the last axis) and a default function. Without a stored default the default
// is a constant function of the value axis's default, made on first use and remade after any
// change of an axis. Every change of an axis notifies the description's own listeners.
//
// TFunction is the function interface (Tovik::Math::IFunction or IBinaryFunction), TConstant the
// constant function class of that interface. Threads: one at a time, as every description.
template <class TFunction, class TConstant, int AxesCount>
class TFunctionInfo : public CObjectInfo {
protected:
    TFunctionInfo(const char* name, const char* comment)
        : CObjectInfo(name, comment, nullptr) {
        ListenToAxes(true);
    }
    // Axes and default from other descriptions; the object part from the given description.
    TFunctionInfo(const IConstObjectInfo& objectInfo,
                  const IConstParamInfo* const (&axes)[AxesCount], const TFunction* defaultFunction)
        : CObjectInfo(objectInfo)
        , m_default(defaultFunction ? defaultFunction->Clone() : nullptr, true) {
        for (int i = 0; i < AxesCount; ++i)
            m_axes[i].Set(*axes[i]);
        ListenToAxes(true);
    }
    // Axes and the stored default of another description (its name and comment as stored).
    TFunctionInfo(const TFunctionInfo& other)
        : CObjectInfo(other)
        , m_default(other.m_default.Get() ? other.m_default->Clone() : nullptr, true) {
        for (int i = 0; i < AxesCount; ++i)
            m_axes[i].Set(static_cast<const IConstParamInfo&>(other.m_axes[i]));
        ListenToAxes(true);
    }
    ~TFunctionInfo() override { ListenToAxes(false); }

    TFunctionInfo& operator=(const TFunctionInfo&) = delete;

    const IConstParamInfo& GetAxis(int index) const { return m_axes[index]; }
    void SetAxis(int index, const IConstParamInfo& info) {
        m_axes[index].Set(info); // notifies through the axis listener
    }

    const TFunction& GetDefaultFunction() const {
        if (m_default.Get())
            return *m_default.Get();
        if (!m_constantDefault.Get())
            m_constantDefault.Set(new TConstant(m_axes[AxesCount - 1].GetDefault()), true);
        return *m_constantDefault.Get();
    }
    void SetDefaultFunction(const TFunction& function) {
        ReplaceDefault(function);
        NotifyInfoChanged();
    }

    // Copies a whole description and notifies once: the object part, every axis and the
    // source's default, which becomes this description's stored default even when the source
    // had only its constant one. The source may be this description.
    void SetAll(const IConstObjectInfo& objectInfo, const IConstParamInfo* const (&axes)[AxesCount],
                const TFunction& defaultFunction) {
        ListenToAxes(false);
        CopyObjectInfo(objectInfo);
        for (int i = 0; i < AxesCount; ++i)
            m_axes[i].Set(*axes[i]);
        ReplaceDefault(defaultFunction);
        ListenToAxes(true);
        NotifyInfoChanged();
    }

private:
    void ReplaceDefault(const TFunction& function) {
        // The clone comes first: the function may be the default being replaced.
        const TFunction* clone = function.Clone();
        m_constantDefault.Set(nullptr, true);
        m_default.Set(clone, true);
    }
    void ListenToAxes(bool listen) {
        for (CParamInfo& axis : m_axes) {
            Core::IEventProvider& event = axis.GetInfoChangedEvent();
            if (listen)
                event.AddListener(&m_axisListener);
            else
                event.RemoveListener(&m_axisListener);
        }
    }
    void OnAxisInfoChanged() {
        m_constantDefault.Set(nullptr, true);
        NotifyInfoChanged();
    }

    CParamInfo m_axes[AxesCount];
    Core::TCommand<TFunctionInfo> m_axisListener{this, &TFunctionInfo::OnAxisInfoChanged};
    Core::TOwnership<const TFunction> m_default;
    mutable Core::TOwnership<const TFunction> m_constantDefault{nullptr, true};
};

} // namespace Tovik::DataModel::Objects
