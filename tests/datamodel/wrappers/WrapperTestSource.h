#pragma once

#include "core/EnumValues.h"
#include "core/EventProvider.h"

#include <memory>
#include <string>

namespace Tovik::Testing {

// An enumeration shaped like a layout type: three values, 0 to 2.
enum class ETestLayout : int { kHorizontal = 0, kVertical = 1, kStack = 2 };

// A small structure published component by component (like a colour) and one with integer
// components (like a size).
struct STestColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};
struct STestSize {
    int width = 0;
    int height = 0;
};

// A source object with one property of each kind a wrapper publishes. Setters count their
// calls; getters are const or not, as real sources mix them.
class CWrapperTestSource {
public:
    int GetInt() const { return intValue; }
    void SetInt(int value) { intValue = value, ++sets; }
    long long GetLong() { return longValue; }
    void SetLong(long long value) { longValue = value, ++sets; }
    bool GetBool() const { return boolValue; }
    void SetBool(bool value) { boolValue = value, ++sets; }
    float GetFloat() const { return floatValue; }
    void SetFloat(float value) { floatValue = value, ++sets; }
    double GetDouble() const { return doubleValue; }
    void SetDouble(double value) { doubleValue = value, ++sets; }
    ETestLayout GetLayout() const { return layout; }
    void SetLayout(int value) { layout = static_cast<ETestLayout>(value), ++sets; }
    const char* GetText() const { return text; }
    void SetText(const char* value) { text = value, ++sets; }
    STestColor GetColor() const { return color; }
    void SetColor(const STestColor& value) { color = value, ++sets; }
    STestSize GetSize() { return size; }
    // A setter with a result, which the wrapper ignores.
    bool SetSize(const STestSize& value) { return size = value, ++sets, true; }

    int intValue = 0;
    long long longValue = 0;
    bool boolValue = false;
    float floatValue = 0.0f;
    double doubleValue = 0.0;
    ETestLayout layout = ETestLayout::kVertical;
    const char* text = nullptr;
    STestColor color;
    STestSize size;
    int sets = 0;
};

inline float ColorGreen(const STestColor& color) {
    return color.g;
}
inline void SetColorGreen(STestColor& color, float value) {
    color.g = value;
}
inline int SizeHeight(const STestSize& size) {
    return size.height;
}
inline void SetSizeHeight(STestSize& size, int value) {
    size.height = value;
}

// A new[] text taken over and freed.
inline std::string TakeText(char* text) {
    std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("(null)");
}

} // namespace Tovik::Testing

template <>
struct Tovik::Core::TEnumValues<Tovik::Testing::ETestLayout> {
    using E = Tovik::Testing::ETestLayout;
    static constexpr E Values[] = {E::kHorizontal, E::kVertical, E::kStack};
};
