#pragma once
// The name an installation of the app gives the device it runs on, for a service that keeps one
// device per account: the installation's own id joined with where it runs, the machine and the
// home folder. A relaunch of the installation names the same device; its home folder copied
// (the id with it) and opened in another folder or on another machine names another, so the
// service tells the copy from the first and signs one of them out, rather than taking each
// one's login for the other's.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The machine's own id: the first line of /etc/machine-id, or of /var/lib/dbus/machine-id where
// that cannot be read; empty when neither can. It identifies the machine: it is never sent,
// shown or logged as it is.
std::string machineId();

// The device's name: 40 lower-case hexadecimal digits, the HMAC-SHA1 keyed with
// `installationId` of `machineId` and the canonical form of `home` (symbolic links, "." and ".."
// resolved, no trailing separator), so that the same folder however written names the same
// device. Without a machine id the home folder alone tells copies on one machine apart. Neither
// the machine id nor the folder can be read back from the name.
std::string deviceName(std::string_view installationId, std::string_view machineId, const std::filesystem::path& home);

}  // namespace platform
