// Facts about the machine and its system, from where Linux keeps them: the
// hardware model from the firmware's DMI tables, the system's version from
// os-release and the kernel.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ns {

// The system value named name into oldp, as the platform's sysctlbyname
// does: 0 on success, with *oldlenp set to the length written (a text with
// its terminating zero); -1 with errno ENOENT for a name there is no value
// for here, ENOMEM when the buffer is too short (it then holds as much as
// fits), EPERM for an attempt to set a value. Only "hw.model" is known: the
// hardware model (machineModel).
int sysctlbyname(const char* name, void* oldp, std::size_t* oldlenp, const void* newp, std::size_t newlen);

// The DMI product name followed by its version, as the platform's model
// names are followed by their version ("Standard PC (Q35 + ICH9, 2009)
// pc-q35-7.2"); the version is left out when it is empty, a placeholder
// such as "Not Specified", or the name again. Empty when the name cannot be
// read.
std::string machineModel(const std::filesystem::path& dmiFolder = "/sys/class/dmi/id");

// "Version X (Build Y)", the platform's shape: X from the VERSION_ID of the
// os-release text (else its VERSION_CODENAME, else "unknown"), Y the kernel
// release.
std::string operatingSystemVersion(std::string_view osRelease, std::string_view kernelRelease);

}  // namespace ns
