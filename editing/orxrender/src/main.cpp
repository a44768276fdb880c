// orxrender: a project in, a movie out, without a display. Exit codes: 0 done,
// 1 the export failed (the reason on one line of stderr), 2 a bad command line,
// 130 / 143 cancelled by SIGINT / SIGTERM (the part file removed).
#include <QFileInfo>
#include <QString>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "cancel_watch.h"
#include "encode/lossless_cut.h"
#include "encode/presets.h"
#include "export_job.h"
#include "gui_for_text.h"
#include "options.h"
#include "orxt/otio_file.h"
#include "smart_cut.h"
#include "subtitle_output.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

int fail(const std::string& reason) {
    std::cerr << "orxrender: " << reason << std::endl;
    return 1;
}

int cancelledCode(int sig) { return 128 + (sig ? sig : SIGTERM); }

// The project's sound from frame `in` on, for the lossless cut's pictures.
orxa::encode::CutSound projectSound(orxr::Renderer& renderer, const std::string& preset,
                                    int64_t in) {
    const orxr::RenderFormat& f = renderer.format();
    orxa::encode::CutSound sound;
    sound.format = orxa::encode::AudioSpec{f.sampleRate, f.channels, AV_SAMPLE_FMT_FLTP};
    sound.preset = preset;
    const int64_t base = renderer.firstSample(in);
    sound.frame = [&renderer, in, base](int64_t frame, const AVFrame** samples, int64_t* first) {
        orxr::Status s = renderer.sound(in + frame, samples);
        *first = renderer.firstSample(in + frame) - base;
        return s.ok()
                   ? orxa::encode::Status{}
                   : orxa::encode::Status::failure(orxa::encode::StatusCode::BadInput, s.message);
    };
    return sound;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orxrender;
    orxrender::CancelWatch watch;
    // A write past the user's file size limit must come back as EFBIG, so the
    // export says so and removes its part file, instead of the kernel's SIGXFSZ
    // ending the process with the part file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::unique_ptr<QGuiApplication> gui = startGuiForText(argc > 0 ? argv[0] : nullptr);
    // The reason of a failure is our one line on stderr; FFmpeg's own lines would
    // only repeat it in its words.
    av_log_set_level(AV_LOG_QUIET);
    std::string error;
    std::optional<Options> options = parseOptions(argc, argv, &error);
    if (!options) {
        std::cerr << "orxrender: " << error << " (orxrender --help gives the usage)" << std::endl;
        return 2;
    }
    if (options->help) {
        std::cout << usage();
        return 0;
    }
    const Options& o = *options;
    orxa::encode::Status preset = orxa::encode::checkPreset(o.preset, o.output);
    if (!preset.ok()) return fail(preset.message);
    if (!o.overwrite && QFileInfo::exists(QString::fromStdString(o.output))) {
        return fail(o.output + ": the file exists (give --overwrite to replace it)");
    }
    const QString projectPath = QString::fromStdString(o.project);
    if (!QFileInfo::exists(projectPath)) return fail(o.project + ": the project does not exist");
    orxt::Result<orxt::Project> project = orxt::loadProject(projectPath);
    if (!project) return fail(o.project + ": " + project.message().toStdString());
    const std::string baseDir = QFileInfo(projectPath).absolutePath().toStdString();
    // A subtitle file goes over the cut as it is: cues past its end do not
    // lengthen it.
    const int64_t cutFrames = project->durationFrames();
    if (!o.subtitleFile.empty()) {
        std::vector<std::string> notes;
        const std::string why = addSubtitleFile(project.value(), o.subtitleFile, &notes);
        if (!why.empty()) return fail(why);
        for (const std::string& note : notes) std::cerr << "orxrender: " << note << "\n";
    }
    const std::string srtPath = srtPathFor(o.output);
    if (o.subtitles == "srt" && !o.overwrite &&
        QFileInfo::exists(QString::fromStdString(srtPath))) {
        return fail(srtPath + ": the file exists (give --overwrite to replace it)");
    }

    orxr::Renderer renderer;
    orxr::Status opened = renderer.open(project.value(), baseDir);
    if (!opened.ok()) return fail(opened.message);
    renderer.setBurnSubtitles(o.subtitles == "burn");
    int64_t in = 0, out = renderer.frameCount();
    if (!o.subtitleFile.empty()) out = std::min(out, cutFrames);
    if (out <= 0) return fail(o.project + ": the project is empty");
    if (!o.range.empty()) {
        const orxt::Rate rate = project->format.frameRate;
        auto range = parseRange(o.range, rate.num, rate.den, &error);
        if (!range) {
            std::cerr << "orxrender: " << error << "\n";
            return 2;
        }
        if (range->second > out) return fail("--range " + o.range + " ends after the project");
        in = range->first;
        out = range->second;
    }
    auto progress = [&](int64_t done, int64_t total) {
        if (!o.progress) return;
        std::printf("progress %lld %lld\n", static_cast<long long>(done),
                    static_cast<long long>(total));
        std::fflush(stdout);
    };

    const std::vector<orxt::SubtitleCue> cues = cuesInRange(project.value(), in, out);
    // The .srt is written once the movie is: a failed export leaves neither.
    auto written = [&]() {
        if (o.subtitles != "srt") return 0;
        const orxt::Status s = orxt::saveSrt(cues, QString::fromStdString(srtPath));
        return s.ok() ? 0 : fail(srtPath + ": " + s.message().toStdString());
    };

    if (o.smart) {
        SmartPlan plan;
        std::string why;
        const bool subtitlesInPicture = !cues.empty() && o.subtitles != "srt";
        if (subtitlesInPicture) {
            why = o.subtitles == "burn" ? "subtitles are burned into the picture"
                                        : "a subtitle stream is written";
        } else if (planSmartCut(project.value(), baseDir, in, out, o.output, &plan, &why)) {
            orxa::encode::CutSpec cut;
            cut.source = plan.source;
            cut.path = o.output;
            cut.ranges = plan.ranges;
            cut.overwrite = o.overwrite;
            cut.cancel = watch.flag();
            cut.progress = progress;
            if (renderer.format().hasSound) cut.sound = projectSound(renderer, o.preset, in);
            progress(0, out - in);
            orxa::encode::Status s = orxa::encode::losslessCut(cut);
            if (s.ok()) {
                progress(out - in, out - in);
                return written();
            }
            if (s.code == orxa::encode::StatusCode::Cancelled) return cancelledCode(watch.signal());
            if (s.code != orxa::encode::StatusCode::CannotCutLosslessly) return fail(s.message);
            why = s.message;
        }
        std::cerr << "orxrender: no lossless cut (" << why << "); encoding in full" << std::endl;
    }

    orxa::encode::MovieWriter writer;
    watch.onCancel([&writer] { writer.cancel(); });
    ExportJob job{o.output, o.preset, o.overwrite, in, out, watch.flag(), progress, {}};
    if (o.subtitles == "stream") job.subtitles = cues;
    bool cancelled = false;
    std::string reason = runExport(renderer, writer, job, &cancelled);
    if (cancelled || watch.signal()) {
        std::cerr << "orxrender: cancelled" << std::endl;
        return cancelledCode(watch.signal());
    }
    if (!reason.empty()) return fail(reason);
    return written();
}
