// Pipes made close-on-exec, so that only the child a Task connects one to
// receives an end of it.
#include "platform/foundation/Pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileHandle.hpp"

namespace ns {

Pipe::Pipe(Ref<FileHandle> reading, Ref<FileHandle> writing)
    : reading_(std::move(reading)), writing_(std::move(writing)) {}

Ref<Pipe> Pipe::pipe() {
    int descriptors[2];
    if (::pipe2(descriptors, O_CLOEXEC) != 0)
        Exception::raise(NSGenericException, std::string("+[NSPipe pipe]: ") + std::strerror(errno));
    return std::make_shared<Pipe>(std::make_shared<FileHandle>(descriptors[0]),
                                  std::make_shared<FileHandle>(descriptors[1]));
}

std::string_view Pipe::className() const { return "NSPipe"; }

}  // namespace ns
