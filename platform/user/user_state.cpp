#include "platform/user/user_state.h"

namespace emu {

template <>
void LayerStateDeleter<user::UserState>::operator()(user::UserState* state) const
{
    delete state;
}

namespace user {

LayerStatePtr<UserState> MakeState(Machine&) { return LayerStatePtr<UserState>(new UserState); }

}  // namespace user
}  // namespace emu
