/*
 * Keeps tests apart from each other and from the shared media. A TestDir owns its folder from
 * construction to destruction, and copyFile brings in media that a test wants to alter. waitFor
 * polls a condition that another thread makes true.
 */
#pragma once
// Test helpers: a fresh folder per test, the media folder, a file copy and a
// condition waited for with a deadline.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace orxa::proxy::test {

inline std::string mediaPath(std::string const& name) {
    char const* dir = std::getenv("ORX_MEDIA_DIR");
    return std::string(dir ? dir : "media") + "/" + name;
}

class TestDir {
public:
    TestDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "proxy-test-XXXXXX").string();
        // mkdtemp replaces the X's in pattern itself, so pattern then holds the real path. An
        // empty path marks a failure.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    // The error code form is used because an exception must not leave a destructor.
    ~TestDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string const& path() const { return path_; }
    std::string operator/(std::string const& name) const { return path_ + "/" + name; }
    // The names of the files in it (sorted).
    std::vector<std::string> files(std::string const& sub = {}) const {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code, a folder that cannot be opened gives an empty list instead of an
        // exception. Subfolders are listed by name but not entered.
        for (auto const& e : std::filesystem::directory_iterator(path_ + "/" + sub, error))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

inline bool copyFile(std::string const& from, std::string const& to) {
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                      error);
}

inline bool waitFor(std::function<bool()> const& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    // The steady clock is not moved by changes to the system time. The condition is tested before
    // the deadline, so one already true succeeds even with a deadline of zero.
    auto const end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace orxa::proxy::test
