// Parallel page hashing.
#include "platform/codesign/PageHasher.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace ns::codesign {

namespace {

// Small enough that a chunk read is still in the cache when it is hashed.
constexpr std::uint64_t kChunkBytes = 64u << 10;
// Below this much code, starting threads costs more than it saves.
constexpr std::uint64_t kParallelThreshold = 4u << 20;
constexpr unsigned kMaximumThreads = 8;

class PageJob {
public:
    PageJob(const PageSource& source, const PageLayout& layout, Bytes& digests)
        : source_(source),
          layout_(layout),
          digests_(digests),
          pagesPerChunk_(std::max<std::uint64_t>(1, kChunkBytes / layout.pageSize)),
          chunkCount_((layout.pageCount() + pagesPerChunk_ - 1) / pagesPerChunk_) {}

    std::uint64_t chunkCount() const { return chunkCount_; }
    bool failed() const { return failed_.load(); }

    // Takes chunks until none are left; each worker runs one of these.
    void work() {
        Hasher hasher(layout_.hashType);
        std::vector<std::uint8_t> buffer(
            static_cast<std::size_t>(std::min(kChunkBytes, pagesPerChunk_ * layout_.pageSize)));
        for (std::uint64_t chunk = next_++; chunk < chunkCount_ && !failed_; chunk = next_++) {
            if (!hashChunk(chunk, hasher, buffer)) {
                failed_ = true;
            }
        }
    }

private:
    bool hashChunk(std::uint64_t chunk, Hasher& hasher, std::vector<std::uint8_t>& buffer) {
        const std::uint64_t firstPage = chunk * pagesPerChunk_;
        const std::uint64_t lastPage = std::min(firstPage + pagesPerChunk_, layout_.pageCount());
        const std::uint64_t start = firstPage * layout_.pageSize;
        const std::uint64_t end = std::min(lastPage * layout_.pageSize, layout_.codeLimit);
        const std::size_t digestSize = digestLength(layout_.hashType);
        if (end - start <= buffer.size()) {
            // The usual case: the whole chunk in one read, then each page from the buffer.
            const std::span<std::uint8_t> wholeChunk(buffer.data(), static_cast<std::size_t>(end - start));
            if (!source_(layout_.imageOffset + start, wholeChunk)) {
                return false;
            }
            for (std::uint64_t page = firstPage; page < lastPage; ++page) {
                const std::uint64_t pageStart = page * layout_.pageSize - start;
                const std::uint64_t pageEnd = std::min((page + 1) * layout_.pageSize, end) - start;
                hasher.update(ByteView(wholeChunk).subspan(pageStart, pageEnd - pageStart));
                hasher.finishInto(digests_.data() + page * digestSize);
            }
            return true;
        }
        // A page larger than the buffer (a chunk is then that one page): stream it through.
        for (std::uint64_t at = start; at < end;) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
            const std::span<std::uint8_t> piece(buffer.data(), length);
            if (!source_(layout_.imageOffset + at, piece)) {
                return false;
            }
            hasher.update(piece);
            at += length;
        }
        hasher.finishInto(digests_.data() + firstPage * digestSize);
        return true;
    }

    const PageSource& source_;
    const PageLayout& layout_;
    Bytes& digests_;
    const std::uint64_t pagesPerChunk_;
    const std::uint64_t chunkCount_;
    std::atomic<std::uint64_t> next_{0};
    std::atomic<bool> failed_{false};
};

// The processors this process may run on (fewer than the machine has under
// taskset or a container's CPU set); more threads than that only thrash.
unsigned usableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::uint64_t PageLayout::pageCount() const {
    if (codeLimit == 0 || pageSize == 0) {
        return 0;
    }
    return codeLimit / pageSize + (codeLimit % pageSize != 0 ? 1 : 0);
}

std::optional<Bytes> hashPages(const BinaryFile& file, const PageLayout& layout) {
    if (!fitsWithin(layout.imageOffset, layout.codeLimit, file.size())) {
        return std::nullopt;
    }
    return hashPages([&file](std::uint64_t offset, std::span<std::uint8_t> into) { return file.readAt(offset, into); },
                     layout);
}

std::optional<Bytes> hashPages(ByteView image, const PageLayout& layout) {
    if (!fitsWithin(layout.imageOffset, layout.codeLimit, image.size())) {
        return std::nullopt;
    }
    return hashPages(
        [image](std::uint64_t offset, std::span<std::uint8_t> into) {
            if (!fitsWithin(offset, into.size(), image.size())) {
                return false;
            }
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
            return true;
        },
        layout);
}

std::optional<Bytes> hashPages(const PageSource& source, const PageLayout& layout) {
    if (digestLength(layout.hashType) == 0) {
        return std::nullopt;
    }
    Bytes digests(static_cast<std::size_t>(layout.pageCount()) * digestLength(layout.hashType));
    if (digests.empty()) {
        return digests;
    }
    PageJob job(source, layout, digests);
    const unsigned hardware = usableProcessors();
    const auto threads =
        layout.codeLimit < kParallelThreshold
            ? 1u
            : static_cast<unsigned>(std::min<std::uint64_t>({hardware, kMaximumThreads, job.chunkCount()}));
    std::vector<std::thread> helpers;
    for (unsigned index = 1; index < threads; ++index) {
        helpers.emplace_back([&job] { job.work(); });
    }
    job.work();
    for (auto& helper : helpers) {
        helper.join();
    }
    if (job.failed()) {
        return std::nullopt;
    }
    return digests;
}

}  // namespace ns::codesign
