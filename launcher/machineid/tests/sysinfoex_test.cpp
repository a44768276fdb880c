// The hardware texts of the machine id, read through the platform's API: the
// processor text against what the host's kernel reports for the processor,
// the volume text's form, and the rule for the kept processor text (read
// again while empty, a throwing read gives the empty text).

#include "orx/sysinfoex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "kept_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

struct CpuFields {
    unsigned long family;
    unsigned long model;
    unsigned long stepping;
};

// Family, model and stepping as the kernel derives them from the signature:
// the extended family counts for family 15, the extended model for family 6
// and above.
CpuFields fromSignature(uint32_t eax) {
    CpuFields f{(eax >> 8) & 0xFu, (eax >> 4) & 0xFu, eax & 0xFu};
    if (f.family == 0xF) f.family += (eax >> 20) & 0xFFu;
    if (f.family >= 6) f.model += ((eax >> 16) & 0xFu) << 4;
    return f;
}

// "cpu family", "model" and "stepping" of the host's /proc/cpuinfo, passed in
// by the test's driver (this test may run under Wine, which has no such file).
bool hostCpuFields(CpuFields* out) {
    const char* family = std::getenv("ORX_HOST_CPU_FAMILY");
    const char* model = std::getenv("ORX_HOST_CPU_MODEL");
    const char* stepping = std::getenv("ORX_HOST_CPU_STEPPING");
    if (!family || !model || !stepping) return false;
    *out = {std::strtoul(family, nullptr, 10), std::strtoul(model, nullptr, 10),
            std::strtoul(stepping, nullptr, 10)};
    return true;
}

TEST(ProcessorText, IsFeatureFlagsThenTheSignatureTheHostReports) {
    const std::string text = orx::processorId();
#if defined(__x86_64__) || defined(__i386__)
    ASSERT_EQ(text.size(), 16u) << text;
#endif
    ASSERT_EQ(text.find_first_not_of(kHexDigits), std::string::npos) << text;
    EXPECT_EQ(orx::processorId(), text) << "the text is kept for the process";

    CpuFields host{};
    if (!hostCpuFields(&host)) GTEST_SKIP() << "the driver passed no ORX_HOST_CPU_* fields";
    const CpuFields read =
        fromSignature(uint32_t(std::strtoul(text.substr(8).c_str(), nullptr, 16)));
    EXPECT_EQ(read.family, host.family) << text;
    EXPECT_EQ(read.model, host.model) << text;
    EXPECT_EQ(read.stepping, host.stepping) << text;
}

TEST(VolumeText, IsEightHexDigits) {
    const std::string text = orx::volumeSerial();
#if defined(_WIN32)
    ASSERT_FALSE(text.empty()) << "drive C has a serial on every Windows";
#endif
    EXPECT_TRUE(text.empty() || text.size() == 8u) << text;
    EXPECT_EQ(text.find_first_not_of(kHexDigits), std::string::npos) << text;
}

// A reader that answers from a script, one answer per call; "throw" throws.
struct ScriptedRead {
    static inline std::vector<std::string> answers;
    static inline size_t calls = 0;
    static std::string read() {
        const std::string& answer = answers.at(calls++);
        if (answer == "throw") throw std::runtime_error("no processor text");
        return answer;
    }
};

struct KeptCase {
    const char* name;
    std::vector<std::string> answers;
    std::vector<std::string> seen;  // what each get() returns
    size_t reads;                   // reads made by those gets
};

class KeptTextTest : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptTextTest, ReadsAgainWhileEmptyAndKeepsTheFirstText) {
    const KeptCase& c = GetParam();
    ScriptedRead::answers = c.answers;
    ScriptedRead::calls = 0;
    orx::KeptText kept(&ScriptedRead::read);
    for (size_t i = 0; i < c.seen.size(); ++i) EXPECT_EQ(kept.get(), c.seen[i]) << "get " << i;
    EXPECT_EQ(ScriptedRead::calls, c.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, KeptTextTest,
    testing::Values(KeptCase{"FirstReadKept", {"ABC"}, {"ABC", "ABC", "ABC"}, 1},
                    KeptCase{"EmptyReadRetried", {"", "", "ABC", "DEF"}, {"", "", "ABC", "ABC"}, 3},
                    KeptCase{"ThrowingReadGivesEmptyThenRetried",
                             {"throw", "ABC", "DEF"},
                             {"", "ABC", "ABC"},
                             2}),
    [](const testing::TestParamInfo<KeptCase>& info) { return info.param.name; });

TEST(ReadGuarded, AnythingThrownGivesTheEmptyText) {
    EXPECT_EQ(orx::readGuarded([]() -> std::string { throw 42; }), "");
    EXPECT_EQ(orx::readGuarded([]() -> std::string { throw std::bad_alloc(); }), "");
    EXPECT_EQ(orx::readGuarded([] { return std::string("1234ABCD"); }), "1234ABCD");
}

}  // namespace
