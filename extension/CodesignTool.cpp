// The code-signing program from the build's settings and the extension's place.
#include "extension/CodesignTool.hpp"

#include <filesystem>

#include "platform/codesign/ToolLocation.hpp"
#include "platform/foundation/String.hpp"

#if !defined(PELLORAY_CODESIGN_TOOL) || !defined(PELLORAY_INSTALLED_CODESIGN_TOOL) || !defined(PELLORAY_BUILD_TREE)
#error "the build must name the code-signing program (pelloray_use_codesign_tool)"
#endif

namespace pelloray {

ns::Ref<ns::String> codesignToolFor(const std::string& extensionExecutable) {
    std::filesystem::path tool = ns::codesign::codesignToolFor(
        extensionExecutable, PELLORAY_BUILD_TREE, PELLORAY_CODESIGN_TOOL, PELLORAY_INSTALLED_CODESIGN_TOOL);
    if (tool.is_relative()) tool = (std::filesystem::path(extensionExecutable).parent_path() / tool).lexically_normal();
    return ns::String::withFileSystemRepresentation(tool.native());
}

}  // namespace pelloray
