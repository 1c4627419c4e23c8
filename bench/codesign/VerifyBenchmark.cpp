// What an examination costs, against its limits, measured in one run:
//
// - Start-up: `codesign --verify -v` of a small signed bundle as its own
//   process, against the process cost of /bin/true plus the same
//   verification done in process. Goal: at most 1.5 times that sum.
// - Throughput: `codesign --verify -v` of a 512 MiB signed universal binary
//   on all usable processors, against the page-hash limit: OpenSSL SHA-256
//   of the same 4 KiB pages (already in memory) on as many threads.
//
// The ratios are printed after the table.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "platform/codesign/PageHasher.hpp"
#include "platform/codesign/Signer.hpp"
#include "platform/codesign/TinyMachO.hpp"
#include "platform/codesign/Verifier.hpp"

extern char** environ;

namespace {

using namespace ns::codesign;

constexpr std::uint64_t kLargeSliceCodeSize = 256u << 20;
constexpr std::size_t kPageSize = 4096;

void writeFile(const std::string& path, ByteView bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void signOrExit(const std::string& path) {
    if (!signCode(path) || verifyCode(path).verdict != Verdict::Valid) {
        std::cerr << "the benchmark sample " << path << " could not be signed\n";
        std::exit(1);
    }
}

// The signed samples, made once for the whole run and removed at exit.
class Samples {
public:
    Samples() {
        std::string pattern = (std::filesystem::temp_directory_path() / "codesign-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        makeSmallBundle();
    }
    ~Samples() { std::filesystem::remove_all(folder_); }

    const std::string& smallBundle() const { return smallBundle_; }

    const std::string& largeBinary() {
        if (largeBinary_.empty()) {
            largeBinary_ = folder_ + "/large";
            TinyMachOOptions options;
            options.codeSize = kLargeSliceCodeSize;
            const Bytes intel = buildTinyMachO(options);
            options.cpuType = macho::kCpuArm64;
            writeFile(largeBinary_, buildUniversalBinary({intel, buildTinyMachO(options)}));
            signOrExit(largeBinary_);
        }
        return largeBinary_;
    }

private:
    // An application of a universal executable, an Info.plist and a few
    // resources, like the bundles the extension examines.
    void makeSmallBundle() {
        smallBundle_ = folder_ + "/Small.app";
        const std::string info =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleExecutable</key><string>Small</string>"
            "<key>CFBundleIdentifier</key><string>com.example.Small</string></dict></plist>\n";
        writeFile(smallBundle_ + "/Contents/Info.plist", viewOf(info));
        TinyMachOOptions options;
        const Bytes intel = buildTinyMachO(options);
        options.cpuType = macho::kCpuArm64;
        writeFile(smallBundle_ + "/Contents/MacOS/Small", buildUniversalBinary({intel, buildTinyMachO(options)}));
        for (const char* name : {"Readme.txt", "Icon.svg", "en.lproj/Localizable.strings"}) {
            writeFile(smallBundle_ + "/Contents/Resources/" + name, viewOf(std::string("content of ") + name));
        }
        signOrExit(smallBundle_);
    }

    std::string folder_;
    std::string smallBundle_;
    std::string largeBinary_;
};

Samples& samples() {
    static Samples instance;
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

void runEach(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        if (runQuietly(command) != 0) {
            state.SkipWithError("the program failed");
        }
    }
}

void trueProcess(benchmark::State& state) { runEach(state, {"/bin/true"}); }

void verifySmallBundleProcess(benchmark::State& state) {
    runEach(state, {CODESIGN_PROGRAM, "--verify", "-v", samples().smallBundle()});
}

void verifySmallBundleInProcess(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(verifyCode(samples().smallBundle()).verdict);
    }
}

void verifyLargeBinaryProcess(benchmark::State& state) {
    runEach(state, {CODESIGN_PROGRAM, "--verify", "-v", samples().largeBinary()});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(samples().largeBinary())));
}

// The page-hash limit: SHA-256 of every 4 KiB page of the file, mapped and
// resident, on as many threads as the verifier may use.
void pageHashLimit(benchmark::State& state) {
    const std::string& path = samples().largeBinary();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const std::size_t size = std::filesystem::file_size(path);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
    ::close(descriptor);
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    const unsigned threads = usableProcessors();
    const std::size_t pages = size / kPageSize;
    EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (unsigned index = 0; index < threads; ++index) {
            workers.emplace_back([&, index] {
                EVP_MD_CTX* context = EVP_MD_CTX_new();
                unsigned char digest[EVP_MAX_MD_SIZE];
                for (std::size_t page = pages * index / threads; page < pages * (index + 1) / threads; ++page) {
                    EVP_DigestInit_ex2(context, sha256, nullptr);
                    EVP_DigestUpdate(context, bytes + page * kPageSize, kPageSize);
                    EVP_DigestFinal_ex(context, digest, nullptr);
                }
                EVP_MD_CTX_free(context);
            });
        }
        for (auto& worker : workers) {
            worker.join();
        }
    }
    EVP_MD_free(sha256);
    ::munmap(mapped, size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
    state.counters["threads"] = threads;
}

BENCHMARK(trueProcess)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(verifySmallBundleProcess)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(verifySmallBundleInProcess)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(verifyLargeBinaryProcess)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(pageHashLimit)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Remembers each benchmark's time per iteration, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Coloured only on a terminal, so that scripts can read the table.
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string name = run.benchmark_name();
                seconds_[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const std::string& what, const std::vector<std::string>& numerator,
                    const std::vector<std::string>& denominator) const {
        const double top = sum(numerator);
        const double bottom = sum(denominator);
        if (top > 0 && bottom > 0) {
            std::printf("%s: %.2f\n", what.c_str(), top / bottom);
        }
    }

private:
    // The sum of the named times; 0 when one of them did not run.
    double sum(const std::vector<std::string>& names) const {
        double total = 0;
        for (const auto& name : names) {
            const auto found = seconds_.find(name);
            if (found == seconds_.end()) {
                return 0;
            }
            total += found->second;
        }
        return total;
    }

    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("start-up: codesign --verify -v / (true + verification in process)",
                        {"verifySmallBundleProcess"}, {"trueProcess", "verifySmallBundleInProcess"});
    reporter.printRatio("throughput: codesign --verify -v of 512 MiB / page-hash limit", {"verifyLargeBinaryProcess"},
                        {"pageHashLimit"});
    benchmark::Shutdown();
    return 0;
}
