// The source groups that the library's assertions name, so a failed
// assertion says which part of the library it belongs to.
#pragma once

namespace basalt {

inline constexpr const char* kBasaltGroup = "Basalt/Basalt";
inline constexpr const char* kFoundationGroup = "Basalt/Foundation+Halvern";
inline constexpr const char* kAppKitGroup = "Basalt/AppKit+Halvern";

}  // namespace basalt
