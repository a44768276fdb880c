// The proxy cache: a changed source gets a new proxy, a full cache loses the
// least recently used, and a partial, damaged or killed proxy is never used.

#include "proxy/proxy_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mh/cache_dirs.h"
#include "proxy/host_cache.h"
#include "test_dir.h"

namespace orxa::proxy {
namespace {

// A short clip: each proxy of it takes a moment.
constexpr char kClip[] = "proxy_gop50.mkv";

// Each test gets a fresh folder holding its sources and, under cache, the proxies. A test may
// change config_ before it builds a ProxyCache from it, and two caches built in one test work on
// the same folder.
class Cache : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        std::filesystem::create_directory(dir_ / "cache");
        config_.dir = dir_ / "cache";
    }

    // The copy lets a test overwrite its source without harming the shared medium. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::string source(std::string const& name) {
        std::string const path = dir_ / name;
        EXPECT_TRUE(test::copyFile(test::mediaPath(kClip), path));
        return path;
    }

    // Makes the proxy on the calling thread, so it is complete or has failed on return. The cache
    // is trimmed only after a success, with the new proxy's path passed along.
    Status make(ProxyCache& cache, std::string const& src) {
        MakeSpec spec;
        if (Status s = cache.specFor(src, &spec); !s.ok()) return s;
        std::atomic<bool> cancel{false};
        Status s = makeProxy(spec, cancel);
        if (s.ok()) cache.trim(spec.target);
        return s;
    }

    // The length test comes first because size() - 4 would wrap around for a shorter name.
    std::vector<std::string> proxies() {
        std::vector<std::string> out;
        for (std::string const& f : dir_.files("cache"))
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".mp4") == 0) out.push_back(f);
        return out;
    }

    test::TestDir dir_;
    CacheConfig config_;
};

TEST_F(Cache, FindsTheProxyItMadeAndNoneForAChangedSource) {
    ProxyCache cache(config_);
    ASSERT_TRUE(cache.prepare().ok());
    std::string const src = source("movie.mkv");
    EXPECT_FALSE(cache.find(src));
    Status const made = make(cache, src);
    ASSERT_TRUE(made.ok()) << made.message;
    ProxySlot before;
    ASSERT_TRUE(cache.slotFor(src, &before).ok());
    EXPECT_EQ(cache.find(src), before.proxy);

    // The same name, other contents and time: the old proxy no longer fits.
    ASSERT_TRUE(test::copyFile(test::mediaPath("proxy_short_gop.mp4"), src));
    // UTIME_OMIT leaves the access time alone. The modification time is set to a fixed moment in
    // the past, so it differs from the first copy's however quickly the two copies follow each
    // other.
    timespec const times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
    ProxySlot after;
    ASSERT_TRUE(cache.slotFor(src, &after).ok());
    EXPECT_NE(after.proxy, before.proxy);
    EXPECT_FALSE(cache.find(src));
    ASSERT_TRUE(make(cache, src).ok());
    EXPECT_EQ(cache.find(src), after.proxy);
}

// All three sources are copies of one clip, so their proxies should be about equally large. If one
// takes 1000 bytes the bound is 2500: a and b fit with 2000, and c would bring the total to 3000,
// so one has to go.
TEST_F(Cache, AFullCacheLosesTheLeastRecentlyUsed) {
    std::string const a = source("a.mkv"), b = source("b.mkv"), c = source("c.mkv");
    ProxyCache measuring(config_);
    ASSERT_TRUE(make(measuring, a).ok());
    int64_t const one = measuring.usedBytes();
    ASSERT_GT(one, 0);

    // Room for two and a half proxies.
    config_.maxBytes = one * 5 / 2;
    ProxyCache cache(config_);
    ASSERT_TRUE(make(cache, b).ok());
    // a was made first but is used now: b is the least recently used.
    ASSERT_TRUE(cache.find(a));
    ASSERT_TRUE(make(cache, c).ok());
    EXPECT_TRUE(cache.find(a));
    EXPECT_FALSE(cache.find(b));
    EXPECT_TRUE(cache.find(c));
    EXPECT_LE(cache.usedBytes(), config_.maxBytes);
    EXPECT_EQ(proxies().size(), 2u);
}

// Spoils one thing at a time. The lookups that must succeed in between show that the pair was good
// just before, so each refusal comes from the damage done last.
TEST_F(Cache, ADamagedProxyOrRecordIsNotUsed) {
    ProxyCache cache(config_);
    std::string const src = source("movie.mkv");
    ASSERT_TRUE(make(cache, src).ok());
    ProxySlot slot;
    ASSERT_TRUE(cache.slotFor(src, &slot).ok());
    std::ifstream in(slot.record);
    std::string const record{std::istreambuf_iterator<char>(in), {}};
    ASSERT_TRUE(cache.find(src));

    // A record that promises one frame more.
    std::string altered = record;
    size_t const at = altered.find("frames=75");
    ASSERT_NE(at, std::string::npos) << record;
    altered.replace(at, 9, "frames=76");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // lookup reads it. proxyMatchesRecord refuses a record of 76 frames for a stream of 75.
    std::ofstream(slot.record, std::ios::trunc) << altered;
    EXPECT_FALSE(cache.find(src));

    // The right record, a proxy cut short.
    std::ofstream(slot.record, std::ios::trunc) << record;
    ASSERT_TRUE(cache.find(src));
    std::filesystem::resize_file(slot.proxy, std::filesystem::file_size(slot.proxy) / 2);
    EXPECT_FALSE(cache.find(src));

    // No record at all.
    std::filesystem::remove(slot.record);
    EXPECT_FALSE(cache.find(src));
}

TEST_F(Cache, AKilledMakerLeavesNothingThatIsUsed) {
    ProxyCache cache(config_);
    std::string const src = source("movie.mkv");
    MakeSpec spec;
    ASSERT_TRUE(cache.specFor(src, &spec).ok());
    for (int64_t killAt : {int64_t(1), int64_t(40), int64_t(75)}) {
        // The child works on its own copy of spec, so the callback that kills is never set in the
        // parent, whose own run after the loop can finish. SIGKILL cannot be caught, so no cleanup
        // code runs in the child; the three rounds stop it at the first, a middle and the last of
        // 75 frames.
        pid_t const child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            spec.onProgress = [killAt](Progress p) {
                if (p.done == killAt) raise(SIGKILL);
            };
            std::atomic<bool> cancel{false};
            makeProxy(spec, cancel);
            // Reached only if the kill did not happen. _exit skips destructors and the test
            // framework's own ending, so the child does not remove the folder the parent still
            // uses, and the WIFSIGNALED check then fails.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "killed at frame " << killAt;
        EXPECT_FALSE(cache.find(src)) << "killed at frame " << killAt;
    }
    // Another maker takes over the part file and finishes.
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(makeProxy(spec, cancel).ok());
    EXPECT_TRUE(cache.find(src));
}

// Zero counts as a valid bound, while empty text, a negative number or a number followed by other
// text gives the default. Only the last part of the shared folder's path is compared.
TEST(HostCache, TheBoundSettingAndTheSharedFolder) {
    EXPECT_EQ(cacheBoundFromText(""), kDefaultCacheMaxBytes);
    EXPECT_EQ(cacheBoundFromText("1048576"), 1048576);
    EXPECT_EQ(cacheBoundFromText("0"), 0);
    EXPECT_EQ(cacheBoundFromText("-5"), kDefaultCacheMaxBytes);
    EXPECT_EQ(cacheBoundFromText("10 GB"), kDefaultCacheMaxBytes);
    EXPECT_EQ(kDefaultCacheMaxBytes, int64_t(10) * 1024 * 1024 * 1024);
    std::string const folder = mh::defaultThumbnailCacheDir();
    EXPECT_EQ(folder.substr(folder.rfind('/')), "/.orxavedit");
}

// The makeDir function given here always refuses, so the outcome does not hang on what the
// machine's user may create.
TEST(HostCache, AFolderThatCannotBeMadeIsReported) {
    CacheConfig config;
    config.dir = "/nonexistent/cache";
    config.makeDir = [](std::string const&) { return false; };
    EXPECT_EQ(ProxyCache(config).prepare().code, StatusCode::CacheUnusable);
}

}  // namespace
}  // namespace orxa::proxy
