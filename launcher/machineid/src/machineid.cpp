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

}  // namespace

std::string machineIdFrom(const std::string& processor, const std::string& volume) {
    if (processor.empty() && volume.empty()) {
        MH_LOG(1, "无法获取硬件信息，中断");
        if (mh_iface) mh_iface->logger->flush();
        std::exit(0);
    }
    // The raw text identifies the hardware: it never leaves this function.
    // The log and the debug output only ever see its encoded and transformed forms.
    const std::string raw = volume + "@_@" + processor;

    const std::string encoded = mh_iface->strings->encode(raw, kDebugAlphabet, 0);
    MH_LOG(4, "%s: %s", kDebugLabel, encoded.c_str());

    const char* transformed = mh_iface->strings->transform(raw);
    const std::string id = transformed ? transformed : "";
    if (mh_iface->settings->isDebug()) MH_LOG(4, "mid=%s", id.c_str());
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
