#pragma once

#include "core/CharString.h"
#include "datamodel/capture/links/MultipleCaptureObjectLink.h"

namespace Tovik::DataModel::Objects {

// The many-to-many string link ("STRING_MULTI_LINK"): every target, a target that is also the
// changed source included, takes the sources' texts in source order joined by the separator
// (none after the last); without sources, the empty text.
// Threads: one thread, no lock. Not for the audio thread.
class CMultipleCaptureStringLink
    : public TMultipleCaptureObjectLink<IConstCaptureString, ICaptureString> {
public:
    // A changed separator re-synchronises an enabled link with the trigger always. Null is the
    // empty separator.
    void SetSeparator(const char* separator);

protected:
    void Update(IConstCaptureString* changed) override;

private:
    Core::CCharString m_separator;
};

} // namespace Tovik::DataModel::Objects
