// Parallel page hashing.
#include "platform/codesign/PageHasher.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace ns::codesign {

namespace {

// Small enough that a chunk read is still in the cache when it is hashed.
constexpr std::uint64_t kChunkBytes = 64u << 10;
// Below this much code, starting threads costs more than it saves.
constexpr std::uint64_t kParallelThreshold = 4u << 20;

class PageJob {
public:
    PageJob(const PageSource& source, const PageLayout& layout, Bytes& digests)
        : source_(source),
          layout_(layout),
          digests_(digests),
          pagesPerChunk_(std::max<std::uint64_t>(1, kChunkBytes / layout.pageSize)),
          chunkCount_((layout.pageCount() + pagesPerChunk_ - 1) / pagesPerChunk_) {}

    std::uint64_t chunkCount() const { return chunkCount_; }

    // The first failure of any worker; success when none failed.
    Result<void> outcome() const {
        std::lock_guard lock(failureLock_);
        return failure_;
    }

    // Takes chunks until none are left; each worker runs one of these.
    void work() {
        Hasher hasher(layout_.hashType);
        // No larger than the code needs: a small image hashes through a small buffer.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(
            std::min({kChunkBytes, pagesPerChunk_ * layout_.pageSize, layout_.pageCount() * layout_.pageSize})));
        for (std::uint64_t chunk = next_++; chunk < chunkCount_ && !failed_; chunk = next_++) {
            if (auto hashed = hashChunk(chunk, hasher, buffer); !hashed) {
                std::lock_guard lock(failureLock_);
                if (!failed_.exchange(true)) {
                    failure_ = hashed;
                }
            }
        }
    }

private:
    Result<void> hashChunk(std::uint64_t chunk, Hasher& hasher, std::vector<std::uint8_t>& buffer) {
        const std::uint64_t firstPage = chunk * pagesPerChunk_;
        const std::uint64_t lastPage = std::min(firstPage + pagesPerChunk_, layout_.pageCount());
        const std::uint64_t start = firstPage * layout_.pageSize;
        const std::uint64_t end = std::min(lastPage * layout_.pageSize, layout_.codeLimit);
        const std::size_t digestSize = digestLength(layout_.hashType);
        if (end - start <= buffer.size()) {
            // The usual case: the whole chunk in one read, then each page from the buffer.
            const std::span<std::uint8_t> wholeChunk(buffer.data(), static_cast<std::size_t>(end - start));
            if (auto read = source_(layout_.imageOffset + start, wholeChunk); !read) {
                return read;
            }
            for (std::uint64_t page = firstPage; page < lastPage; ++page) {
                const std::uint64_t pageStart = page * layout_.pageSize - start;
                const std::uint64_t pageEnd = std::min((page + 1) * layout_.pageSize, end) - start;
                hasher.update(ByteView(wholeChunk).subspan(pageStart, pageEnd - pageStart));
                hasher.finishInto(digests_.data() + page * digestSize);
            }
            return {};
        }
        // A page larger than the buffer (a chunk is then that one page): stream it through.
        for (std::uint64_t at = start; at < end;) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
            const std::span<std::uint8_t> piece(buffer.data(), length);
            if (auto read = source_(layout_.imageOffset + at, piece); !read) {
                return read;
            }
            hasher.update(piece);
            at += length;
        }
        hasher.finishInto(digests_.data() + firstPage * digestSize);
        return {};
    }

    const PageSource& source_;
    const PageLayout& layout_;
    Bytes& digests_;
    const std::uint64_t pagesPerChunk_;
    const std::uint64_t chunkCount_;
    std::atomic<std::uint64_t> next_{0};
    std::atomic<bool> failed_{false};
    mutable std::mutex failureLock_;
    Result<void> failure_;
};

}  // namespace

unsigned usableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

std::uint64_t PageLayout::pageCount() const {
    if (codeLimit == 0 || pageSize == 0) {
        return 0;
    }
    return codeLimit / pageSize + (codeLimit % pageSize != 0 ? 1 : 0);
}

Result<Bytes> hashPages(const BinaryFile& file, const PageLayout& layout) {
    if (!fitsWithin(layout.imageOffset, layout.codeLimit, file.size())) {
        return fail("the code reaches past the end of the file");
    }
    return hashPages([&file](std::uint64_t offset, std::span<std::uint8_t> into) { return file.readAt(offset, into); },
                     layout);
}

Result<Bytes> hashPages(ByteView image, const PageLayout& layout) {
    if (!fitsWithin(layout.imageOffset, layout.codeLimit, image.size())) {
        return fail("the code reaches past the end of the image");
    }
    return hashPages(
        [image](std::uint64_t offset, std::span<std::uint8_t> into) -> Result<void> {
            if (!fitsWithin(offset, into.size(), image.size())) {
                return fail("a page lies past the end of the image");
            }
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
            return {};
        },
        layout);
}

Result<Bytes> hashPages(const PageSource& source, const PageLayout& layout) {
    if (digestLength(layout.hashType) == 0) {
        return fail("an unknown hash type");
    }
    Bytes digests(static_cast<std::size_t>(layout.pageCount()) * digestLength(layout.hashType));
    if (digests.empty()) {
        return digests;
    }
    PageJob job(source, layout, digests);
    const auto threads = layout.codeLimit < kParallelThreshold
                             ? 1u
                             : static_cast<unsigned>(std::min<std::uint64_t>(usableProcessors(), job.chunkCount()));
    std::vector<std::thread> helpers;
    for (unsigned index = 1; index < threads; ++index) {
        helpers.emplace_back([&job] { job.work(); });
    }
    job.work();
    for (auto& helper : helpers) {
        helper.join();
    }
    if (auto outcome = job.outcome(); !outcome) {
        return outcome.failure();
    }
    return digests;
}

}  // namespace ns::codesign
