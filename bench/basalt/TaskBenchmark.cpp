// runAsTask of /bin/true against the yardstick of posix_spawn and waitpid
// called directly: what the task, the pipe, reading to its end and decoding
// the output add to starting and collecting a child.
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/String.hpp"

namespace {

void runAsTask(benchmark::State& state) {
    const auto command = ns::Array::withObjects({ns::String::withUnits(u"/bin/true")});
    for (auto _ : state) {
        const auto output = basalt::runAsTask(command);
        if (!output) state.SkipWithError("/bin/true did not run");
    }
}
BENCHMARK(runAsTask)->Unit(benchmark::kMicrosecond);

void spawnAndWait(benchmark::State& state) {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("/bin/true did not run");
            break;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
}
BENCHMARK(spawnAndWait)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
