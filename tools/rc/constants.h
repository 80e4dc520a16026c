// The constants a resource script may use without defining them: window, dialog, static,
// button and edit styles, virtual keys and the standard dialog ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc {

std::optional<int64_t> BuiltinConstant(std::string_view name);

}  // namespace rc
