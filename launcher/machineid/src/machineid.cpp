#include "orx/machineid.h"

#include <QDebug>
#include <cstdio>
#include <cstdlib>

#include "mh/interface.h"

MH_DECLARE_SLOT()

namespace orx {
namespace {

// Debug rendering of the raw id: a private hexadecimal alphabet and label.
constexpr char kDebugAlphabet[] = "7C0A95FE21D3B864";
constexpr char kDebugLabel[] = "hwinfo";

// Lines that carry the raw id are for whoever reads the log at its most
// detailed level, never for the terminal.
constexpr int kTraceLevel = 9;

}  // namespace

std::string machineIdFrom(const std::string& processor, const std::string& volume) {
    if (processor.empty() && volume.empty()) {
        MH_LOG(1, "无法获取硬件信息，中断");
        if (mh_iface) mh_iface->logger->flush();
        std::exit(0);
    }
    // The raw text identifies the hardware: it is returned only transformed,
    // and written nowhere but the log's trace lines.
    const std::string raw = volume + "@_@" + processor;
    if (mh_iface->settings->isDebug()) MH_LOG(kTraceLevel, "mid=%s", raw.c_str());

    const std::string encoded = mh_iface->strings->encode(raw, kDebugAlphabet, 0);
    MH_LOG(4, "%s: %s", kDebugLabel, encoded.c_str());
    MH_LOG(kTraceLevel, "@@@---@@@ %s", raw.c_str());

    const char* transformed = mh_iface->strings->transform(raw);
    const std::string id = transformed ? transformed : "";
    qDebug().noquote() << "@@@-=-@@@ " + QString::fromStdString(id);

    std::remove("TempWmicBatchFile.bat");
    return id;
}

std::string machineId() {
    const std::string processor = processorId();
    const std::string volume = volumeSerial();
    return machineIdFrom(processor, volume);
}

}  // namespace orx
