#include "platform/user/user_state.h"

#include "platform/user/messages/taskswitch.h"

namespace emu {

template <>
void LayerStateDeleter<user::UserState>::operator()(user::UserState* state) const
{
    delete state;
}

namespace user {

LayerStatePtr<UserState> MakeState(Machine&)
{
    LayerStatePtr<UserState> state(new UserState);
    InstallTaskSwitching();
    return state;
}

}  // namespace user
}  // namespace emu
