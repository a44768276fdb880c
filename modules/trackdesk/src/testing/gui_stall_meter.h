#pragma once
// How late the GUI thread's event loop comes round: a precise timer every
// kTickMs, and the longest it was late since the last reset. For benchmarks
// that ask whether work in the background (a proxy being made) stalls the
// editor. On the GUI thread.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace trackdesk {

class GuiStallMeter : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 5;

    explicit GuiStallMeter(QObject* parent = nullptr);
    void reset();
    // The longest delay past a tick's due time since the last reset, in ms.
    int longestMs() const { return longestMs_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastMs_ = 0;
    int longestMs_ = 0;
};

}  // namespace trackdesk
