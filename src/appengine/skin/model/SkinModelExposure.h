#pragma once

#include <memory>

namespace Tovik::Core {
template <class A>
class TIArgCommand;
} // namespace Tovik::Core

namespace Tovik::AppEngine {

// A list of object names, exact or with wildcards ("*" any run, "?" one character), that a skin
// model uses to decide which objects exist (the required objects), which are exported and which
// persist. Owned by the model or by the model loader; their thread only.
class ISkinModelExposure {
public:
    virtual void Expose(const char* name) = 0;
    virtual bool IsExposed(const char* name) const = 0;
    // Reports every name (exact names first, then the patterns) to the collector. A name that
    // begins with prefix followed by "." is reported with the prefix swapped for
    // replacementPrefix, or without the prefix and its "." when replacementPrefix is null.
    virtual void ListExposedNames(Core::TIArgCommand<const char*>& collector, const char* prefix,
                                  const char* replacementPrefix) const = 0;
    virtual ~ISkinModelExposure() = default;
};

// The name list. An element index written "[*]" stands for every index: it is stored as "[]",
// and a name asked for has its bracket contents emptied before the lookup, so that knob[*].value
// accepts knob[4].value. A hierarchical list also accepts every parent of a stored name (for
// a.b.c: a and a.b; for a[].b: a), since an object must exist for its members to exist.
class CSkinModelExposure : public virtual ISkinModelExposure {
public:
    explicit CSkinModelExposure(bool hierarchical);
    ~CSkinModelExposure() override;

    CSkinModelExposure(const CSkinModelExposure&) = delete;
    CSkinModelExposure& operator=(const CSkinModelExposure&) = delete;

    void Expose(const char* name) override;
    bool IsExposed(const char* name) const override;
    void ListExposedNames(Core::TIArgCommand<const char*>& collector, const char* prefix,
                          const char* replacementPrefix) const override;
    void Clear();

private:
    struct CSets;

    void Store(const char* name);
    bool Accepts(const char* name) const;

    std::unique_ptr<CSets> m_sets;
    bool m_hierarchical;
};

} // namespace Tovik::AppEngine
