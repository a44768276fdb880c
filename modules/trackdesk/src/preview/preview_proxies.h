#pragma once
// Proxies for the source preview: when a movie with pictures opens and
// proxies are in use (View > Use proxies, the setting "trackdesk.proxies"),
// its proxy is looked up or made in the background (ProxySupply) and handed
// to the transport once verified; the status bar tells while one is being
// made, with its progress. Lives on the GUI thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include "proxy_supply.h"

class QLabel;
class QStatusBar;

namespace trackdesk {

class Transport;

class PreviewProxies : public QObject {
    Q_OBJECT
public:
    // statusBar may be null (no progress is shown then).
    PreviewProxies(Transport* transport, QStatusBar* statusBar, QObject* parent = nullptr);
    ~PreviewProxies() override;

    // A movie is open in the transport; pictures: it has some.
    void movieOpened(const QString& path, bool pictures);
    // The movie goes: the work for it stops (a part file goes with it).
    void movieClosed();
    // Proxies in use or not; turning them on looks after the open movie's.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    const ProxySupply& supply() const { return *supply_; }
    // The status bar's text about the proxy (empty when it says nothing).
    QString statusText() const;

signals:
    void stateChanged(ProxySupply::State state);

private:
    void onState(ProxySupply::State state);
    void showProgress(int percent);

    Transport* transport_;
    ProxySupply* supply_;
    // Owned by the status bar, which may go first.
    QPointer<QLabel> label_;
    QString path_;
    bool enabled_ = true;
};

}  // namespace trackdesk
