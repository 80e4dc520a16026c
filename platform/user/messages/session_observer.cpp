#include "platform/user/messages/session_observer.h"

namespace emu::user {
namespace {
// Not part of USER's state: the observer outlives the boots of a session.
SessionObserver* g_observer = nullptr;
}  // namespace

void SetSessionObserver(SessionObserver* observer) { g_observer = observer; }

SessionObserver* Observer() { return g_observer; }

}  // namespace emu::user
