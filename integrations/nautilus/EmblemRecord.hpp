// A record of the emblems the module added, for tests and for a user who
// wants to see what the browser was told: when PELLORAY_NAUTILUS_RECORD
// names a file, each completed bundle appends "<emblem or ->\t<path>\0",
// the path as it is on disk (the form of `finder -z`, with the emblem's
// name where finder has the badge).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pelloray::nautilus {

class EmblemRecord {
public:
    // The record the environment asks for; absent when it asks for none or
    // the file cannot be opened (said on standard error).
    static std::unique_ptr<EmblemRecord> fromEnvironment();
    ~EmblemRecord();
    EmblemRecord(const EmblemRecord&) = delete;
    EmblemRecord& operator=(const EmblemRecord&) = delete;

    void add(std::string_view emblem, std::string_view path) const;

private:
    explicit EmblemRecord(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

}  // namespace pelloray::nautilus
