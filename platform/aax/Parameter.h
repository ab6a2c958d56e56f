#pragma once

#include "aax/Types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AAX_IAutomationDelegate;

// Range and mapping of a parameter's real values to the normalized values [0, 1] the host sees.
// Parameters keep their own clone. Must be usable from any thread that reads the parameter.
template <class T>
class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T Maximum() const = 0;
    virtual T Minimum() const = 0;
    // The nearest value the parameter can take.
    virtual T Constrain(T value) const = 0;
    virtual T NormalizedToReal(double normalizedValue) const = 0;
    virtual double RealToNormalized(T realValue) const = 0;
};

// Text of a parameter's real values, both ways. Parameters keep their own clone.
template <class T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToText(T value, AAX_CString* text) const = 0;
    // The text shortened to at most maxChars characters.
    virtual bool ValueToText(T value, std::int32_t maxChars, AAX_CString* text) const = 0;
    virtual bool TextToValue(const AAX_CString& text, T* value) const = 0;
};

// How the host treats a parameter's steps.
enum AAX_EParameterType : std::int32_t {
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

// A parameter as the parameter manager and the host see it: identifier, names, normalized value,
// steps, value texts and the touch / release of a gesture.
//
// Threads: the host's main thread; names and the normalized value may also be read from other
// threads (the value is atomic; a subclass that renames from another thread guards its names).
class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;

    virtual const char* Identifier() const = 0;
    virtual AAX_CString Name() const = 0;
    // The longest shortened name of at most length characters; the name itself when it fits; else
    // the name cut to length.
    virtual AAX_CString ShortenedName(std::int32_t length) const = 0;
    virtual bool Automatable() const = 0;
    virtual std::int32_t NumberOfSteps() const = 0;
    virtual AAX_EParameterType GetType() const = 0;

    virtual double GetNormalizedValue() const = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    // A value from the host: stored (clamped to [0, 1]) and marked for notification.
    virtual void SetNormalizedValue(double normalizedValue) = 0;
    // Stores without marking anything for the host.
    virtual void SetNormalizedValueSilently(double normalizedValue) = 0;

    // Text of a normalized value (maxChars <= 0: no limit); false when there is no text.
    virtual bool GetNormalizedValueText(double normalizedValue, std::int32_t maxChars,
                                        AAX_CString* text) const = 0;
    virtual bool GetNormalizedValueFromText(const AAX_CString& text,
                                            double* normalizedValue) const = 0;

    // Gesture bounds sent to the automation delegate (nothing without one).
    virtual void Touch() = 0;
    virtual void Release() = 0;

    virtual void SetAutomationDelegate(AAX_IAutomationDelegate* automation) = 0;
    virtual AAX_IAutomationDelegate* GetAutomationDelegate() const = 0;

    // Whether a stored value still has to reach the host's packets (see AAX_CPacketDispatcher).
    virtual bool IsMarkedForNotification() const = 0;
    virtual void ClearNotificationMark() = 0;
};

template <class T>
class AAX_CParameter;

// A parameter over real values of type double, with its taper and display delegates (cloned at
// construction and owned). Subclasses override the virtual operations to see host values arrive
// or to guard their names.
//
// Threads: as AAX_IParameter. Not safe on the audio thread (names allocate).
template <>
class AAX_CParameter<double> : public AAX_IParameter {
public:
    AAX_CParameter(const char* identifier, const char* name, double defaultValue,
                   const AAX_ITaperDelegate<double>& taper,
                   const AAX_IDisplayDelegate<double>& display, bool automatable);
    ~AAX_CParameter() override;

    AAX_CParameter(const AAX_CParameter&) = delete;
    AAX_CParameter& operator=(const AAX_CParameter&) = delete;

    const char* Identifier() const override { return m_identifier.c_str(); }
    AAX_CString Name() const override { return m_name; }
    AAX_CString ShortenedName(std::int32_t length) const override;
    bool Automatable() const override { return m_automatable; }
    std::int32_t NumberOfSteps() const override { return m_steps; }
    AAX_EParameterType GetType() const override { return m_type; }

    double GetNormalizedValue() const override { return m_normalized.load(); }
    double GetNormalizedDefaultValue() const override { return m_normalizedDefault; }
    void SetNormalizedValue(double normalizedValue) override;
    void SetNormalizedValueSilently(double normalizedValue) override;

    bool GetNormalizedValueText(double normalizedValue, std::int32_t maxChars,
                                AAX_CString* text) const override;
    bool GetNormalizedValueFromText(const AAX_CString& text,
                                    double* normalizedValue) const override;

    void Touch() override;
    void Release() override;

    void SetAutomationDelegate(AAX_IAutomationDelegate* automation) override {
        m_automation = automation;
    }
    AAX_IAutomationDelegate* GetAutomationDelegate() const override { return m_automation; }

    bool IsMarkedForNotification() const override { return m_marked.load(); }
    void ClearNotificationMark() override { m_marked.store(false); }

    // The real value: the taper's reading of the normalized value.
    double GetValue() const;
    // A value from inside the plug-in, constrained and normalized by the taper: with an automation
    // delegate the host is asked for it (touch, set-value request, release) and decides; without
    // one it is stored and marked.
    void SetValue(double value);
    // Stores the constrained value without any message and without a mark (for a first value).
    void InitializeValue(double value);

    void SetName(const AAX_CString& name) { m_name = name; }
    void AddShortenedName(const AAX_CString& name) { m_shortenedNames.push_back(name); }
    void ClearShortenedNames() { m_shortenedNames.clear(); }
    void SetNumberOfSteps(std::int32_t steps) { m_steps = steps; }
    void SetType(AAX_EParameterType type) { m_type = type; }

    const AAX_ITaperDelegate<double>& TaperDelegate() const { return *m_taper; }
    const AAX_IDisplayDelegate<double>& DisplayDelegate() const { return *m_display; }

private:
    AAX_CString m_identifier;
    AAX_CString m_name;
    std::vector<AAX_CString> m_shortenedNames;
    std::unique_ptr<AAX_ITaperDelegate<double>> m_taper;
    std::unique_ptr<AAX_IDisplayDelegate<double>> m_display;
    AAX_IAutomationDelegate* m_automation = nullptr;
    std::atomic<double> m_normalized{0.0};
    std::atomic<bool> m_marked{false};
    double m_normalizedDefault = 0.0;
    std::int32_t m_steps = 128;
    AAX_EParameterType m_type = AAX_eParameterType_Continuous;
    bool m_automatable = true;
};
