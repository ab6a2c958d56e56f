#pragma once

#include "aax/Types.h"

#include <string>
#include <vector>

class AAX_IController;
class AAX_CParameterManager;

// Sends parameter values to algorithm-context fields: each registration ties a parameter
// identifier to a data-in port, and dispatching posts the parameter's real value there as a
// single 4-byte float packet through the controller. The effect-parameters base dispatches after
// every host change and for every parameter marked for notification.
//
// Threads: the host's main thread.
class AAX_CPacketDispatcher {
public:
    void Initialize(AAX_IController* controller, const AAX_CParameterManager* parameters);

    AAX_Result RegisterPacket(const char* identifier, int field);
    // Posts the packets registered for the identifier; success when there are none.
    AAX_Result Dispatch(const char* identifier) const;
    // Dispatches every marked parameter and clears its mark.
    AAX_Result DispatchMarked() const;

private:
    struct Registration {
        std::string identifier;
        int field;
    };

    std::vector<Registration> m_registrations;
    AAX_IController* m_controller = nullptr;
    const AAX_CParameterManager* m_parameters = nullptr;
};
