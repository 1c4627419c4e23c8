// Facts about the running process: identifier, name, arguments, environment,
// host and operating system.
#pragma once

#include <sys/types.h>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;
class Dictionary;

class ProcessInfo final : public Object {
public:
    static Ref<ProcessInfo> processInfo();

    pid_t processIdentifier() const;
    // The executable's file name.
    Ref<String> processName() const;
    // The program path and arguments, as the process was started.
    Ref<Array> arguments() const;
    Ref<Dictionary> environment() const;
    Ref<String> hostName() const;
    // "Version 12 (Build 6.1.0-18-amd64)": the system's version from
    // os-release and the kernel's release (MachineFacts.hpp).
    Ref<String> operatingSystemVersionString() const;
    // A text unique across hosts and time.
    Ref<String> globallyUniqueString() const;

    std::string_view className() const override;
};

}  // namespace ns
