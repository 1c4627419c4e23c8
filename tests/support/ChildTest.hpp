// Running one test of the running test program in a new process, for tests
// that must show what survives the end of a process.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Runs the tests that filter selects in a new process of program (this test
// program by default), with variables ("NAME=value") added to this
// process's environment. The child's standard output is discarded, as its
// test report would mix into ours. Answers its exit status, or -1 when it
// could not run or ended by a signal.
int runTestInChild(const std::string& filter, const std::vector<std::string>& variables,
                   const std::string& program = "/proc/self/exe");

}  // namespace testing_support
