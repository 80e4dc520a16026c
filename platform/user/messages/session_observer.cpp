#include "platform/user/messages/session_observer.h"

#include "platform/user/user_state.h"

namespace emu::user {

// The observer is the machine's: a recorder listens to the session of the machine booted when
// it was set, and a new machine tells no recorder of the one before.
void SetSessionObserver(SessionObserver* observer)
{
    if (observer == nullptr && BootedMachine() == nullptr) {
        return;  // after a shutdown there is none left to clear
    }
    User().sessionObserver = observer;
}

SessionObserver* Observer() { return User().sessionObserver; }

}  // namespace emu::user
