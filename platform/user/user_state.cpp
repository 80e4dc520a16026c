#include "platform/user/user_state.h"

#include "platform/user/dialogs/msgbox.h"
#include "platform/user/messages/taskswitch.h"
#include "platform/user/windows/state.h"

namespace emu {

template <>
void LayerStateDeleter<user::UserState>::operator()(user::UserState* state) const
{
    delete state;
}

namespace user {

UserState::UserState() = default;
UserState::~UserState() = default;

LayerStatePtr<UserState> MakeState(Machine&)
{
    LayerStatePtr<UserState> state(new UserState);
    InstallTaskSwitching();
    // Each machine reports its faults with the box from the moment it boots.
    InstallApplicationErrorBox();
    return state;
}

}  // namespace user
}  // namespace emu
