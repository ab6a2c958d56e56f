#pragma once

// The definitions of the model loader's colour and font publications, for the skin UI elements
// that publish the colours and fonts of their drawers and widgets (the loader only declares
// them, so that it never includes the graphics).

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skinui/publish/FontWrapper.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "core/text/Color.h"
#include "datamodel/wrappers/CaptureValueSubStructWrapper.h"

#include <cstdint>

namespace Tovik::AppEngine {

// A colour channel as a model value: the byte times 1/255 in single precision; and back: the
// value times 255 kept within 0 to 255 and rounded, NaN giving 0.
float ColorChannelToValue(std::uint8_t channel);
std::uint8_t ValueToColorChannel(float value);

// The published colour channels: which byte, its name and the attribute prefix of its
// description ("r", "g", "b").
struct CColorChannel {
    const char* name;
    float (*read)(const Core::CColor&);
    void (*write)(Core::CColor&, float);
};
extern const CColorChannel kColorChannels[3];

template <class T>
bool CSkinModelFactory::ExposeColor(
    const char* name, const Containers::IConstNamedAttributes& attributes, T* object,
    std::type_identity_t<DataModel::TMemberFunction<T, Core::CColor>> getter,
    std::type_identity_t<DataModel::TMemberFunction<T, void, const Core::CColor&>> setter,
    Core::IEventProvider* changed) {
    using TChannelWrapper =
        DataModel::TCaptureValueSubStructWrapper<T, DataModel::Objects::IConstParamInfo,
                                                 DataModel::Objects::CParamInfo, Core::CColor,
                                                 float>;
    CPropertyPublisher publisher(*this, attributes, name);
    bool result = true;
    for (const CColorChannel& channel : kColorChannels) {
        const char* channelName = publisher.GetExposedName(channel.name);
        if (!channelName)
            continue;
        DataModel::Objects::CParamInfo info(2, 0, 1, channel.read(getter(*object)));
        info.SetName(channel.name);
        bool published = publisher.ApplyParamInfoAttributes(info, channel.name);
        auto* wrapper =
            new TChannelWrapper(object, getter, setter, channel.read, channel.write, changed);
        wrapper->GetEditableInfo().Set(info);
        published &= publisher.AddParam(channelName, wrapper);
        result &= published;
    }
    return result;
}

template <class T>
bool CSkinModelFactory::ExposeFont(double scale, const char* id,
                                   const Containers::IConstNamedAttributes& attributes, T* object) {
    class CMaker : public IFontWrapperMaker {
    public:
        CMaker(T* object, double scale)
            : m_object(object)
            , m_scale(scale) {}
        CFontWrapperBase* Make() override { return new FontWrapper<T>(m_object, m_scale); }

    private:
        T* m_object;
        double m_scale;
    } maker(object, scale);
    return PublishFontProperties(*this, id, attributes, maker);
}

} // namespace Tovik::AppEngine
