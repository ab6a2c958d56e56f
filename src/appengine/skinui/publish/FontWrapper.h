#pragma once

#include "graphics/drawing/Font.h"

#include <type_traits>

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::AppEngine {

class CSkinModelFactory;

// The font of a drawer or widget seen as four separate values, so that each can be published as
// a model object: the size in skin units (device pixels divided by the pixel scale factor the
// element was built with), italic and bold as 0 or 1, and the face name. Every write works on a
// clone of the object's font and gives the changed clone back to the object, which copies it.
//
// Numbers a skin writes are never undefined conversions: a size that is NaN leaves the size as
// it was, one beyond the integer range saturates; a scale that is not above 0 counts as 1.
//
// Ownership: the object is borrowed and must outlive the wrapper (the skin model deletes the
// wrapper before the widgets); a wrapper without a font reads 0 and "" and writes nothing.
// GUI thread of the skin.
class CFontWrapperBase {
public:
    explicit CFontWrapperBase(double scale);
    virtual ~CFontWrapperBase() = default;
    CFontWrapperBase(const CFontWrapperBase&) = delete;
    CFontWrapperBase& operator=(const CFontWrapperBase&) = delete;

    // The readers ask the object for its font each time (the object's getter need not be
    // const).
    double GetFontSize();
    void SetFontSize(double size);
    int IsItalic();
    void SetItalic(int italic);
    // 1 when the weight is above 699.
    int IsBold();
    // 700 for a value other than 0, else 400.
    void SetBold(int bold);
    const char* GetFaceName();
    void SetFaceName(const char* name);

protected:
    virtual const Graphics::IFont* GetFont() = 0;
    virtual void SetFont(const Graphics::IFont& font) = 0;

private:
    const Graphics::IFontDescription* GetDescription();
    // Clones the font, lets change edit the clone's description, gives the clone back.
    template <class TChange>
    void ChangeFont(TChange change);

    double m_scale;
};

// The wrapper of one kind of object, whose GetFont returns its font (by reference or pointer)
// and whose SetFont copies a font.
template <class T>
class FontWrapper : public CFontWrapperBase {
public:
    FontWrapper(T* object, double scale)
        : CFontWrapperBase(scale)
        , m_object(object) {}

protected:
    const Graphics::IFont* GetFont() override {
        if (!m_object)
            return nullptr;
        if constexpr (std::is_pointer_v<decltype(m_object->GetFont())>)
            return m_object->GetFont();
        else
            return &m_object->GetFont();
    }
    void SetFont(const Graphics::IFont& font) override {
        if (m_object)
            m_object->SetFont(font);
    }

private:
    T* m_object;
};

// Makes the wrapper of ExposeFont the first time one of its properties is published.
class IFontWrapperMaker {
public:
    virtual CFontWrapperBase* Make() = 0;

protected:
    ~IFontWrapperMaker() = default;
};

// The four font properties of ExposeFont over the wrapper that maker makes, made only when one
// of the names is exposed and then handed to the loader's target model.
bool PublishFontProperties(CSkinModelFactory& loader, const char* id,
                           const Containers::IConstNamedAttributes& attributes,
                           IFontWrapperMaker& maker);

} // namespace Tovik::AppEngine
