// FFmpeg's log lines: to the installed handler, whole and with their severity;
// without one, errors only, to standard error.

#include "ff/log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "log_capture.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

TEST(FfmpegLog, LinesReachTheHandlerWholeWithTheirSeverity) {
    fstest::LogCapture capture;
    testing::internal::CaptureStderr();
    // No newline yet, so this piece must be held until the next call completes it; its trailing
    // space separates the words in the joined line.
    av_log(nullptr, AV_LOG_WARNING, "co located %s ", "POCs");
    av_log(nullptr, AV_LOG_WARNING, "unavailable\n");
    // One call with two newlines must arrive as two lines, both with the severity of the call.
    av_log(nullptr, AV_LOG_ERROR, "first\nsecond\n");
    av_log(nullptr, AV_LOG_INFO, "detail %d\n", 5);
    av_log(nullptr, AV_LOG_DEBUG, "not even formatted\n");
    // With a handler installed, nothing may reach standard error, not even the error lines.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<std::pair<ff::LogSeverity, std::string>> const want = {
        {ff::LogSeverity_Warning, "co located POCs unavailable"},
        {ff::LogSeverity_Error, "first"},
        {ff::LogSeverity_Error, "second"},
        {ff::LogSeverity_Info, "detail 5"},
    };
    EXPECT_EQ(capture.lines(), want);
}

TEST(FfmpegLog, WithoutAHandlerOnlyErrorsReachStandardError) {
    // Passing null selects the default output, whatever was installed before.
    ff::setLogHandler(nullptr, nullptr);
    testing::internal::CaptureStderr();
    av_log(nullptr, AV_LOG_WARNING, "mmco: unref short failure\n");
    av_log(nullptr, AV_LOG_INFO, "stream info\n");
    av_log(nullptr, AV_LOG_ERROR, "decode_slice_header error\n");
    // Only the third message passes, with its newline kept.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "decode_slice_header error\n");
}

}  // namespace
