// The codesign program: verifies, shows, signs ad hoc and unsigns code.
#include <iostream>
#include <string>
#include <vector>

#include "platform/codesign/CodesignTool.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return ns::codesign::runCodesign(arguments, std::cout, std::cerr);
}
