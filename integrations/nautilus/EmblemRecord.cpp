// Each record is one write to a file opened for appending, so a reader
// polling the file never sees half of one.
#include "integrations/nautilus/EmblemRecord.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelloray::nautilus {

std::unique_ptr<EmblemRecord> EmblemRecord::fromEnvironment() {
    const char* path = std::getenv("PELLORAY_NAUTILUS_RECORD");
    if (!path || !*path) return nullptr;
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        std::fprintf(stderr, "Pelloray: %s: %s\n", path, std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<EmblemRecord>(new EmblemRecord(descriptor));
}

EmblemRecord::~EmblemRecord() { ::close(descriptor_); }

void EmblemRecord::add(std::string_view emblem, std::string_view path) const {
    std::string line(emblem.empty() ? "-" : emblem);
    line.append(1, '\t').append(path).append(1, '\0');
    [[maybe_unused]] const auto written = ::write(descriptor_, line.data(), line.size());
}

}  // namespace pelloray::nautilus
