#pragma once

#include "core/CharString.h"
#include "core/EventProvider.h"

namespace Tovik::Graphics {

// A platform-neutral font: face name (UTF-8), size and size mode, antialiasing, weight, italic,
// underline and strike-out. Every setter stores the new value and notifies the owner's change
// event only when the value differs.
//
// Antialiasing: 0 default, 1 antialiased, 2 ClearType, 3 none. Size mode 1: the size is the
// character (em) height in pixels; 0: the cell height (character height plus internal leading).
class IFontDescription {
public:
    virtual void SetFaceName(const char* name) = 0;
    virtual const char* GetFaceName() const = 0;
    virtual void SetSize(int size, int sizeMode) = 0;
    virtual int GetSize() const = 0;
    virtual int GetSizeMode() const = 0;
    virtual void SetAntialiasing(int antialiasing) = 0;
    virtual int GetAntialiasing() const = 0;
    virtual void SetWeight(int weight) = 0;
    virtual int GetWeight() const = 0;
    virtual void SetItalic(bool italic) = 0;
    virtual bool IsItalic() const = 0;
    virtual void SetUnderline(bool underline) = 0;
    virtual bool IsUnderline() const = 0;
    virtual void SetStrikeOut(bool strikeOut) = 0;
    virtual bool IsStrikeOut() const = 0;

protected:
    ~IFontDescription() = default;
};

// All eight values of two descriptions equal (face names byte for byte, case-sensitive).
bool AreFontDescriptionsEqual(const IFontDescription& a, const IFontDescription& b);

// The description record. Belongs to one owner and one thread; nothing locks. A copy takes the
// eight values and gets a change event of its own, without listeners.
class CFontDescription : public IFontDescription {
public:
    CFontDescription() = default;
    explicit CFontDescription(const IFontDescription& other);
    CFontDescription(const CFontDescription& other);
    CFontDescription& operator=(const CFontDescription& other) = delete;
    virtual ~CFontDescription() = default;

    // Copies all eight values and notifies once, unless they are all equal already.
    virtual void Assign(const CFontDescription& other);
    virtual void Assign(const IFontDescription& other);

    void SetFaceName(const char* name) override;
    const char* GetFaceName() const override { return m_faceName; }
    void SetSize(int size, int sizeMode) override;
    int GetSize() const override { return m_size; }
    int GetSizeMode() const override { return m_sizeMode; }
    void SetAntialiasing(int antialiasing) override;
    int GetAntialiasing() const override { return m_antialiasing; }
    void SetWeight(int weight) override;
    int GetWeight() const override { return m_weight; }
    void SetItalic(bool italic) override;
    bool IsItalic() const override { return m_italic; }
    void SetUnderline(bool underline) override;
    bool IsUnderline() const override { return m_underline; }
    void SetStrikeOut(bool strikeOut) override;
    bool IsStrikeOut() const override { return m_strikeOut; }

    Core::CEventProvider& GetChangeEvent() { return m_changeEvent; }

private:
    void CopyValues(const IFontDescription& other);

    Core::CCharString m_faceName;
    int m_size = 0;
    int m_antialiasing = 1;
    int m_weight = 400;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikeOut = false;
    int m_sizeMode = 1;
    Core::CEventProvider m_changeEvent;
};

} // namespace Tovik::Graphics
