// Which code-signing program a program of this project runs: the one named
// for the build tree while the program runs from the build tree, the one
// named for the install prefix once it is installed. The names come from
// the build (pelloray_use_codesign_tool in cmake/CodesignTool.cmake).
#pragma once

#include <string>
#include <string_view>

namespace ns::codesign {

inline std::string codesignToolFor(std::string_view runningExecutable, std::string_view buildTree,
                                   std::string_view buildTreeTool, std::string_view installedTool) {
    const bool insideBuildTree =
        !buildTree.empty() && runningExecutable.substr(0, buildTree.size()) == buildTree &&
        (runningExecutable.size() == buildTree.size() || runningExecutable[buildTree.size()] == '/');
    return std::string(insideBuildTree ? buildTreeTool : installedTool);
}

}  // namespace ns::codesign
