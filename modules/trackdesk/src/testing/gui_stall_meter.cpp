/*
 * Keeps the largest excess of the gaps between timer ticks over the tick interval, measured on a
 * clock of its own from construction or the last reset.
 */
#include "gui_stall_meter.h"

#include <algorithm>

namespace trackdesk {

GuiStallMeter::GuiStallMeter(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const qint64 now = clock_.elapsed();
        // A gap of 42 ms counts as 37 late; early ticks give negative values, which max() ignores.
        longestMs_ = std::max(longestMs_, int(now - lastMs_ - kTickMs));
        lastMs_ = now;
    });
    clock_.start();
    timer_.start();
}

void GuiStallMeter::reset() {
    lastMs_ = clock_.elapsed();
    longestMs_ = 0;
}

}  // namespace trackdesk
