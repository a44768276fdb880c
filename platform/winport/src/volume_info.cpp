// GetVolumeInformationW for drive C, which stands for the filesystem that
// holds "/".
//
// The serial must survive reboots, so it comes from the filesystem's UUID
// when /dev/disk/by-uuid names the device of "/"; otherwise from statvfs's
// f_fsid (which ext4, xfs and btrfs derive from their UUID), and only as a
// last resort from the device number of "/".
#include <dirent.h>
#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <winport/windows.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

uint32_t fnv1a(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// The UUID of the block device whose number is dev, or "".
std::string uuidOfDevice(dev_t dev) {
    const char* dir = "/dev/disk/by-uuid";
    DIR* d = opendir(dir);
    if (d == nullptr) return {};
    std::string found;
    while (dirent* entry = readdir(d)) {
        if (entry->d_name[0] == '.') continue;
        std::string path = std::string(dir) + "/" + entry->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
            found = entry->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// The type of the filesystem mounted on "/" as the mount table names it.
std::string rootFileSystemType() {
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (mounts == nullptr) return "unknown";
    std::string type = "unknown";
    mntent entry;
    char buffer[4096];
    while (getmntent_r(mounts, &entry, buffer, sizeof buffer) != nullptr) {
        if (std::strcmp(entry.mnt_dir, "/") == 0) type = entry.mnt_type;  // the last one is on top
    }
    endmntent(mounts);
    return type;
}

bool isDriveC(LPCWSTR root) {
    if (root == nullptr) return true;  // the root of the current directory
    return (root[0] == L'C' || root[0] == L'c') && root[1] == L':' &&
           (root[2] == L'\\' || root[2] == L'/') && root[3] == L'\0';
}

bool copyText(const std::string& text, LPWSTR buffer, DWORD size) {
    if (buffer == nullptr) return true;
    if (text.size() + 1 > size) return false;
    for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[text.size()] = L'\0';
    return true;
}

}  // namespace

BOOL GetVolumeInformationW(LPCWSTR rootPathName, LPWSTR volumeNameBuffer, DWORD volumeNameSize,
                           LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                           LPDWORD fileSystemFlags, LPWSTR fileSystemNameBuffer,
                           DWORD fileSystemNameSize) {
    if (!isDriveC(rootPathName)) return FALSE;
    struct stat rootStat;
    struct statvfs rootVfs;
    if (stat("/", &rootStat) != 0 || statvfs("/", &rootVfs) != 0) return FALSE;

    uint32_t serial;
    std::string uuid = uuidOfDevice(rootStat.st_dev);
    if (!uuid.empty()) {
        serial = fnv1a(uuid);
    } else if (rootVfs.f_fsid != 0) {
        uint64_t fsid = rootVfs.f_fsid;
        serial = static_cast<uint32_t>(fsid) ^ static_cast<uint32_t>(fsid >> 32);
    } else {
        serial = fnv1a(std::to_string(static_cast<unsigned long long>(rootStat.st_dev)));
    }

    // The volume label is not known here; an empty name is a valid answer.
    if (!copyText("", volumeNameBuffer, volumeNameSize) ||
        !copyText(rootFileSystemType(), fileSystemNameBuffer, fileSystemNameSize)) {
        return FALSE;
    }
    if (volumeSerialNumber != nullptr) *volumeSerialNumber = serial;
    if (maximumComponentLength != nullptr) {
        *maximumComponentLength = static_cast<DWORD>(rootVfs.f_namemax);
    }
    if (fileSystemFlags != nullptr) {
        *fileSystemFlags =
            FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    }
    return TRUE;
}
