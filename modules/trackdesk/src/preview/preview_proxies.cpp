/*
 * Ties the proxy supply to the transport and to a status bar label. A path goes in through
 * movieOpened or setEnabled, and the supply's signals come back through onState and showProgress.
 * path_ is non-empty only while a movie with pictures is open, so it decides whether turning
 * proxies on has anything to begin.
 */
#include "preview_proxies.h"

#include <QLabel>
#include <QStatusBar>

#include "texts.h"
#include "transport.h"

namespace trackdesk {

PreviewProxies::PreviewProxies(Transport* transport, QStatusBar* statusBar, QObject* parent)
    : QObject(parent),
      transport_(transport),
      supply_(new ProxySupply(&ProxySupply::hostCacheConfig, this)) {
    if (statusBar) {
        // A widget of its own: the transport's messages do not replace it.
        label_ = new QLabel(statusBar);
        label_->setObjectName(QStringLiteral("Trackdesk.ProxyStatus"));
        label_->hide();
        statusBar->addPermanentWidget(label_);
    }
    connect(supply_, &ProxySupply::stateChanged, this, &PreviewProxies::onState);
    connect(supply_, &ProxySupply::progressed, this, &PreviewProxies::showProgress);
}

PreviewProxies::~PreviewProxies() = default;

void PreviewProxies::movieOpened(const QString& path, bool pictures) {
    path_ = pictures ? path : QString();
    transport_->setUseProxies(enabled_);
    if (enabled_ && !path_.isEmpty()) supply_->begin(path_);
}

void PreviewProxies::movieClosed() {
    path_.clear();
    supply_->stop();
}

void PreviewProxies::setEnabled(bool on) {
    enabled_ = on;
    transport_->setUseProxies(on);
    // path_ survives switching off, so switching on again can resume with the same movie. The Off
    // check keeps a repeated setEnabled(true) from restarting work, since begin() stops whatever
    // runs first.
    if (!on)
        supply_->stop();
    else if (!path_.isEmpty() && supply_->state() == ProxySupply::State::Off)
        supply_->begin(path_);
}

QString PreviewProxies::statusText() const {
    return label_ && !label_->isHidden() ? label_->text() : QString();
}

void PreviewProxies::onState(ProxySupply::State state) {
    emit stateChanged(state);
    if (state == ProxySupply::State::Ready) transport_->setProxyFile(supply_->proxyPath());
    // Returns before the hide below; the 0 fills the label until the progress timer's first tick.
    if (state == ProxySupply::State::Making) return showProgress(0);
    if (label_) label_->hide();
}

void PreviewProxies::showProgress(int percent) {
    if (!label_) return;
    label_->setText(translated("Making a proxy for scrubbing: %1 %", "proxy_making").arg(percent));
    label_->show();
}

}  // namespace trackdesk
