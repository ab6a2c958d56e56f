/*
 * Pairs AppendListener with RemoveListener on the same stored references, so the registration ends
 * with the helper that made it.
 */
#include "datamodel/capture/CallbackHelper.h"

#include "core/EventProvider.h"

namespace Tovik::CoreUtilities {

CCallbackHelper::CCallbackHelper(Core::IEventProvider& event, Core::ICommand& command)
    : m_event(event)
    , m_command(command) {
    m_event.AppendListener(&m_command);
}

CCallbackHelper::~CCallbackHelper() {
    m_event.RemoveListener(&m_command);
}

} // namespace Tovik::CoreUtilities
