// The hot paths of the file extensions, in process: digests and hex text of
// data already in memory, and the size and the recursive listing of a tree
// of many small files. bench/basalt/compare-digests-and-sizes times the same
// operations against openssl dgst and du -sb side by side.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Foundation+Halvern/Digests.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "Basalt/Foundation+Halvern/FileTreeSizes.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

namespace {

constexpr int kFilesPerFolder = 1000;

ns::Ref<ns::Data> pseudoRandomData(std::size_t length) {
    ns::Data::Bytes bytes(length);
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (auto& byte : bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        byte = static_cast<std::uint8_t>(state >> 56);
    }
    return ns::Data::withBytes(std::move(bytes));
}

// Folders of kFilesPerFolder files of a few bytes each, made once per count
// and removed at exit.
class Trees {
public:
    ~Trees() {
        for (const auto& [count, root] : roots_) std::filesystem::remove_all(root);
    }
    ns::Ref<ns::String> withFiles(int count) {
        auto& root = roots_[count];
        if (root.empty()) root = make(count);
        return ns::String::withUTF8(root);
    }

private:
    static std::string make(int count) {
        std::string root = (std::filesystem::temp_directory_path() / "basalt-tree-XXXXXX").string();
        if (!::mkdtemp(root.data())) std::abort();
        for (int file = 0; file < count; ++file) {
            const std::string folder = root + "/d" + std::to_string(file / kFilesPerFolder);
            if (file % kFilesPerFolder == 0) ::mkdir(folder.c_str(), 0755);
            const std::string path = folder + "/f" + std::to_string(file);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, path.data(), path.size() % 64) < 0) std::abort();
            ::close(fd);
        }
        return root;
    }

    std::map<int, std::string> roots_;
};

Trees& trees() {
    static Trees instance;
    return instance;
}

template <ns::Ref<ns::String> (*kDigest)(const ns::Ref<ns::Data>&)>
void digestOfData(benchmark::State& state) {
    const auto data = pseudoRandomData(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(kDigest(data));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(digestOfData<basalt::MD5>)->Name("MD5")->Arg(4 << 10)->Arg(256 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(digestOfData<basalt::SHA1>)->Name("SHA1")->Arg(4 << 10)->Arg(256 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(digestOfData<basalt::SHA256>)->Name("SHA256")->Arg(4 << 10)->Arg(256 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(digestOfData<basalt::hexString>)
    ->Name("hexString")
    ->Arg(4 << 10)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond);

void directorySize(benchmark::State& state) {
    const auto root = trees().withFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(basalt::directorySize(root));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(directorySize)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void dirContentsRecursive(benchmark::State& state) {
    const auto root = trees().withFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(basalt::dirContentsRecursive(root));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(dirContentsRecursive)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The path operations ask the library's file manager, which start-up sets.
    basalt::Basalt::init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
