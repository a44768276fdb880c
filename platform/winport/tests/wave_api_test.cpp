// Argument checks and result texts of the waveOut calls, and the critical
// section; nothing here opens a device.
#include <gtest/gtest.h>
#include <winport/windows.h>

#include <cstring>
#include <set>
#include <string>

#include "wave_test_support.h"

using namespace winport_test;

namespace {

TEST(WaveOutGetErrorTextA, EveryCodeHasItsOwnText) {
    // A text shared by two codes is stored once in the set, so the sizes match at the end only if
    // every text is different.
    std::set<std::string> texts;
    std::vector<MMRESULT> codes;
    for (MMRESULT c = MMSYSERR_NOERROR; c <= MMSYSERR_LASTERROR; ++c) codes.push_back(c);
    for (MMRESULT c = WAVERR_BASE; c <= WAVERR_LASTERROR; ++c) codes.push_back(c);
    for (MMRESULT code : codes) {
        char text[MAXERRORLENGTH];
        ASSERT_EQ(waveOutGetErrorTextA(code, text, sizeof text), MMSYSERR_NOERROR) << code;
        EXPECT_GT(std::strlen(text), 0u);
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), codes.size());
}

TEST(WaveOutGetErrorTextA, UnknownCodeAndSmallBuffer) {
    char text[MAXERRORLENGTH];
    EXPECT_EQ(waveOutGetErrorTextA(999, text, sizeof text), MMSYSERR_BADERRNUM);
    // Filled without a terminator, so a length of 3 shows that the call cut the text to three
    // characters and wrote the zero into the fourth byte. Truncation still counts as success.
    char tiny[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(waveOutGetErrorTextA(WAVERR_BADFORMAT, tiny, sizeof tiny), MMSYSERR_NOERROR);
    EXPECT_EQ(std::strlen(tiny), 3u);
    EXPECT_EQ(waveOutGetErrorTextA(WAVERR_BADFORMAT, nullptr, 10), MMSYSERR_INVALPARAM);
}

struct BadFormatCase {
    const char* name;
    WAVEFORMATEX format;
};

// Works on its own copy of f, so kGood stays intact for the other cases. Lambdas passed as
// `change` must capture nothing, or they would not convert to a plain function pointer.
WAVEFORMATEX with(WAVEFORMATEX f, void (*change)(WAVEFORMATEX&)) {
    change(f);
    return f;
}

class BadFormatTest : public ::testing::TestWithParam<BadFormatCase> {};

TEST_P(BadFormatTest, IsRefusedBeforeAnyDeviceIsTouched) {
    HWAVEOUT hwo = nullptr;
    WAVEFORMATEX format = GetParam().format;
    EXPECT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    // A format query needs no handle pointer, so the null here must not hide the format error.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &format, 0, 0, WAVE_FORMAT_QUERY),
              WAVERR_BADFORMAT);
    EXPECT_EQ(hwo, nullptr);
}

const WAVEFORMATEX kGood = pcmFormat(44100, 16, 2);

// pcmFormat derives block size and byte rate from its arguments, so TwelveBits is consistent in
// itself (12 * 2 / 8 = 3) and only its sample size can be refused. The last two cases do the
// reverse: the sample size is fine, but a derived field disagrees with it, 2 instead of 4 bytes
// per block and 1000 instead of 176400 bytes per second.
INSTANTIATE_TEST_SUITE_P(
    Formats, BadFormatTest,
    ::testing::Values(
        BadFormatCase{"NotPcm", with(kGood, [](WAVEFORMATEX& f) { f.wFormatTag = 3; })},
        BadFormatCase{"TwelveBits", pcmFormat(44100, 12, 2)},
        BadFormatCase{"SixtyFourBits", pcmFormat(44100, 64, 2)},
        BadFormatCase{"NoChannels", pcmFormat(44100, 16, 0)},
        BadFormatCase{"NoRate", pcmFormat(0, 16, 2)},
        BadFormatCase{"WrongBlockAlign", with(kGood, [](WAVEFORMATEX& f) { f.nBlockAlign = 2; })},
        BadFormatCase{"WrongByteRate",
                      with(kGood, [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 1000; })}),
    [](const ::testing::TestParamInfo<BadFormatCase>& info) { return info.param.name; });

TEST(WaveOutOpen, RefusesBadArguments) {
    HWAVEOUT hwo = nullptr;
    WAVEFORMATEX format = kGood;
    EXPECT_EQ(waveOutOpen(&hwo, 0, nullptr, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(nullptr, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    // CALLBACK_FUNCTION promises a function, but the callback argument is 0.
    EXPECT_EQ(waveOutOpen(&hwo, 0, &format, 0, 0, CALLBACK_FUNCTION), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&hwo, 0, &format, 0, 0, 0x00100000), MMSYSERR_INVALFLAG);
    EXPECT_EQ(hwo, nullptr);
}

TEST(WaveOutCalls, MadeUpHandleIsInvalid) {
    auto bogus = reinterpret_cast<HWAVEOUT>(0x1234);
    TestBlock block(16, 0);
    // With valid arguments the handle is what fails; the block itself is well formed.
    EXPECT_EQ(waveOutPrepareHeader(bogus, &block.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(bogus, &block.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutUnprepareHeader(bogus, &block.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(bogus), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(bogus), MMSYSERR_INVALHANDLE);
    // The handle is still made up, yet the expected error changes: the header pointer and size are
    // checked before the handle is looked up.
    EXPECT_EQ(waveOutPrepareHeader(bogus, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutPrepareHeader(bogus, &block.header, 4), MMSYSERR_INVALPARAM);
}

TEST(CriticalSection, OwnerMayEnterAgain) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // A successful try counts as an entry of its own, so the section needs two leaves before it is
    // free and may be deleted.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

}  // namespace
