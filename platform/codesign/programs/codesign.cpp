// The codesign program: verifies, shows and ad-hoc signs code signatures.
#include <iostream>
#include <string>
#include <vector>

#include "platform/codesign/CommandLine.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return ns::codesign::runCodesign(arguments, std::cout, std::cerr);
}
