// A one-way channel between processes, with a file handle on each end.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class FileHandle;

class Pipe final : public Object {
public:
    // Raises NSGenericException when the system has no descriptors left.
    static Ref<Pipe> pipe();

    const Ref<FileHandle>& fileHandleForReading() const noexcept { return reading_; }
    const Ref<FileHandle>& fileHandleForWriting() const noexcept { return writing_; }

    std::string_view className() const override;

    Pipe(Ref<FileHandle> reading, Ref<FileHandle> writing);

private:
    Ref<FileHandle> reading_;
    Ref<FileHandle> writing_;
};

}  // namespace ns
