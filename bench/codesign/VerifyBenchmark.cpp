// Verification speed against a single SHA-256 pass: a signed universal
// Mach-O file of 64 MiB is verified by the codesign program and hashed by
// `openssl dgst -sha256`, each as its own process, in the same run; the
// ratio of the two is printed at the end. In-process figures show where the
// time goes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/FileDigest.hpp"
#include "platform/codesign/Signer.hpp"
#include "platform/codesign/TinyMachO.hpp"
#include "platform/codesign/Verifier.hpp"

extern char** environ;

namespace {

using namespace ns::codesign;

constexpr std::uint64_t kSliceCodeSize = 32u << 20;

// The signed file, made once for the whole run and removed at exit.
class SignedSample {
public:
    SignedSample() {
        std::string pattern = (std::filesystem::temp_directory_path() / "codesign-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        path_ = folder_ + "/large";
        TinyMachOOptions options;
        options.codeSize = kSliceCodeSize;
        const Bytes intel = buildTinyMachO(options);
        options.cpuType = macho::kCpuArm64;
        const Bytes universal = buildUniversalBinary({intel, buildTinyMachO(options)});
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(universal.data()), static_cast<std::streamsize>(universal.size()));
        if (!signCode(path_).ok() || verifyCode(path_).verdict != Verdict::Valid) {
            std::cerr << "the benchmark sample could not be signed\n";
            std::exit(1);
        }
    }
    ~SignedSample() { std::filesystem::remove_all(folder_); }

    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

const SignedSample& sample() {
    static const SignedSample instance;
    return instance;
}

// Runs a program to its end with its output thrown away; its exit status.
int runQuietly(const std::vector<std::string>& command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = command;
    std::vector<char*> argv;
    for (auto& argument : copy) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) < 0) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(sample().path())));
}

void codesignProgramVerify(benchmark::State& state) {
    for (auto _ : state) {
        if (runQuietly({CODESIGN_PROGRAM, "--verify", "-v", sample().path()}) != 0) {
            state.SkipWithError("codesign --verify failed");
        }
    }
    setBytes(state);
}

void opensslDigest(benchmark::State& state) {
    for (auto _ : state) {
        if (runQuietly({"openssl", "dgst", "-sha256", sample().path()}) != 0) {
            state.SkipWithError("openssl dgst failed");
        }
    }
    setBytes(state);
}

void verifyInProcess(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(verifyCode(sample().path()).verdict);
    }
    setBytes(state);
}

void sha256InProcess(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(digestFile(sample().path(), HashType::Sha256));
    }
    setBytes(state);
}

BENCHMARK(codesignProgramVerify)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(opensslDigest)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(verifyInProcess)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(sha256InProcess)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Remembers each benchmark's time per iteration, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const std::string& name, const std::string& numerator, const std::string& denominator) const {
        const auto top = seconds_.find(numerator);
        const auto bottom = seconds_.find(denominator);
        if (top != seconds_.end() && bottom != seconds_.end() && bottom->second > 0) {
            std::printf("%s: %.2f\n", name.c_str(), top->second / bottom->second);
        }
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("sample: %s, %ju bytes\n", sample().path().c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(sample().path())));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("codesign --verify / openssl dgst -sha256", "CodesignProgramVerify/min_time:1.000/real_time",
                        "OpensslDigest/min_time:1.000/real_time");
    reporter.printRatio("in-process verify / in-process SHA-256", "VerifyInProcess/min_time:1.000/real_time",
                        "Sha256InProcess/min_time:1.000/real_time");
    benchmark::Shutdown();
    return 0;
}
