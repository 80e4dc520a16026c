/*
 * Holds the process's one HostDisplay, built at the first call.
 */
#include "platform/display/host_display.h"

namespace emu::display::detail {

HostDisplay& Host()
{
    static HostDisplay host;
    return host;
}

}  // namespace emu::display::detail
