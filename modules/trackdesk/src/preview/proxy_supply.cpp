/*
 * Finds or makes a movie's proxy on a worker thread and reports each step back to the object's own
 * thread. begin() starts work(), which leaves state_ and the strings alone and queues its results
 * through post() to reached(). Two guards end old work: cancel_ tells the worker to give up, and
 * generation_ makes reached() drop reports already queued when stop() ran.
 */
#include "proxy_supply.h"

#include "ff/decoder.h"
#include "mh/interface.h"
#include "proxy/host_cache.h"
#include "proxy/proxy_need.h"

MH_DECLARE_SLOT();

namespace trackdesk {

using orxa::proxy::StatusCode;

ProxySupply::ProxySupply(std::function<orxa::proxy::CacheConfig()> config, QObject* parent)
    : QObject(parent), config_(std::move(config)) {
    progressTimer_.setInterval(kProgressMs);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        const orxa::proxy::Progress p = maker_.progress();
        // Integer division rounds down: 45 of 200 frames gives 22. A total still at 0 reads as 0
        // percent instead of dividing by zero.
        emit progressed(p.total > 0 ? int(p.done * 100 / p.total) : 0);
    });
}

ProxySupply::~ProxySupply() { stop(); }

const char* ProxySupply::stateName(State state) {
    switch (state) {
        case State::Off:
            return "off";
        case State::Checking:
            return "checking";
        case State::NotNeeded:
            return "notNeeded";
        case State::Making:
            return "making";
        case State::Ready:
            return "ready";
        case State::Failed:
            return "failed";
    }
    return "off";
}

void ProxySupply::begin(const QString& moviePath) {
    stop();
    // Cleared only after stop() has joined the old worker, which would otherwise miss its
    // cancellation and go on.
    cancel_ = false;
    const int generation = ++generation_;
    state_ = State::Checking;
    emit stateChanged(state_);
    worker_ = std::thread(&ProxySupply::work, this, moviePath.toStdString(), generation);
}

void ProxySupply::stop() {
    ++generation_;
    // Set before the maker is cancelled: if the worker's start() then wipes the maker's own flag,
    // the worker still sees this one and cancels again. The join below relies on that to end soon.
    cancel_ = true;
    maker_.cancel();
    join();
    progressTimer_.stop();
    proxyPath_.clear();
    failure_.clear();
    if (state_ == State::Off) return;
    state_ = State::Off;
    emit stateChanged(state_);
}

void ProxySupply::join() {
    if (worker_.joinable()) worker_.join();
}

void ProxySupply::work(std::string movie, int generation) {
    using namespace orxa::proxy;
    ProxyNeed need;
    const Status checked = checkProxyNeed(movie, &need);
    if (cancel_) return;
    // A check that fails counts as not needed, so it leaves no failure text and logs nothing here.
    if (!checked.ok() || !need.needed) return post(generation, State::NotNeeded);
    if (!config_) return post(generation, State::Failed, QStringLiteral("no proxy cache"));
    ProxyCache cache(config_());
    Status s = cache.prepare();
    if (!s.ok()) return post(generation, State::Failed, QString::fromStdString(s.message));
    if (std::optional<std::string> found = cache.find(movie)) return postReady(generation, *found);
    MakeSpec spec;
    s = cache.specFor(movie, &spec);
    if (!s.ok()) return post(generation, State::Failed, QString::fromStdString(s.message));
    if (cancel_) return;
    post(generation, State::Making);
    s = maker_.start(spec);
    // A stop() between the check above and start(), which clears the maker's
    // cancel flag, still ends it.
    if (cancel_) maker_.cancel();
    if (s.ok()) s = maker_.wait();
    // A cancelled run posts nothing, because stop() sets the state to Off itself.
    if (cancel_ || s.code == StatusCode::Cancelled) return;
    if (!s.ok()) return post(generation, State::Failed, QString::fromStdString(s.message));
    cache.trim(spec.target);
    // Looked up again instead of taking the maker's success as proof; only what find() returns is
    // handed out.
    if (std::optional<std::string> found = cache.find(movie)) return postReady(generation, *found);
    post(generation, State::Failed, QStringLiteral("the proxy made does not verify"));
}

void ProxySupply::postReady(int generation, const std::string& proxy) {
    // Probed here, the movie item's open of it on the GUI thread finds the
    // decoder library's cached context and reads nothing.
    ff::FFDecoder::probe(proxy.c_str(), nullptr);
    post(generation, State::Ready, QString::fromStdString(proxy));
}

void ProxySupply::post(int generation, State state, const QString& text) {
    // Dropped by Qt when this object is gone first; its destructor joins the
    // worker before that.
    QMetaObject::invokeMethod(
        this, [this, generation, state, text] { reached(generation, state, text); },
        Qt::QueuedConnection);
}

void ProxySupply::reached(int generation, State state, const QString& text) {
    // From a fresh object, begin() raises the count to 1 in stop() and then to 2; a later stop()
    // makes it 3, so a report still queued with 2 ends here.
    if (generation != generation_) return;
    state_ = state;
    if (state == State::Making)
        progressTimer_.start();
    else
        progressTimer_.stop();
    if (state == State::Ready) {
        // Stored before stateChanged goes out, since PreviewProxies::onState reads proxyPath()
        // while handling Ready.
        proxyPath_ = text;
        MH_LOG(4, "proxy in use: %s", text.toUtf8().constData());
    } else if (state == State::Failed) {
        failure_ = text;
        MH_LOG(2, "no proxy: %s", text.toUtf8().constData());
    }
    emit stateChanged(state);
}

orxa::proxy::CacheConfig ProxySupply::hostCacheConfig() {
    if (!mh_iface) return orxa::proxy::CacheConfig();
    return orxa::proxy::cacheConfigFromHost(*mh_iface);
}

}  // namespace trackdesk
