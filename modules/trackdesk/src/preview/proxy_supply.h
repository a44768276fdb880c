#pragma once
// The proxy of the movie on show: whether the movie needs one (keyframes far
// apart, or pictures larger than 1080p), the verified one in the cache when
// it is there, else one made in the background at idle priority. A proxy that
// does not verify (a killed maker's part file, a damaged or older one) is
// never handed out. Lives on the GUI thread; the check, the cache and the
// maker work on a thread of their own.

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "proxy/proxy_cache.h"
#include "proxy/proxy_maker.h"

namespace trackdesk {

class ProxySupply : public QObject {
    Q_OBJECT
public:
    enum class State { Off, Checking, NotNeeded, Making, Ready, Failed };

    // config: the cache folder and its bound, read at each begin().
    explicit ProxySupply(std::function<orxa::proxy::CacheConfig()> config,
                         QObject* parent = nullptr);
    // Cancels a proxy under way (its part file goes) and waits for the thread.
    ~ProxySupply() override;

    // Forgets the last movie's work and looks after the proxy of this one.
    void begin(const QString& moviePath);
    // Cancels the work under way; the state is Off.
    void stop();

    State state() const { return state_; }
    // Frames made of the frames to make, while Making.
    orxa::proxy::Progress progress() const { return maker_.progress(); }
    // The verified proxy while Ready.
    QString proxyPath() const { return proxyPath_; }
    // Why not, when Failed.
    QString failure() const { return failure_; }

    static const char* stateName(State state);
    // The cache the program's settings describe (none without a host).
    static orxa::proxy::CacheConfig hostCacheConfig();

signals:
    void stateChanged(State state);
    // While Making, about every kProgressMs.
    void progressed(int percent);

private:
    void work(std::string movie, int generation);
    // From the worker: the state it reached for that generation.
    void post(int generation, State state, const QString& text = QString());
    void postReady(int generation, const std::string& proxy);
    void reached(int generation, State state, const QString& text);
    void join();

    static constexpr int kProgressMs = 250;

    std::function<orxa::proxy::CacheConfig()> config_;
    orxa::proxy::ProxyMaker maker_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    int generation_ = 0;
    State state_ = State::Off;
    QString proxyPath_;
    QString failure_;
    QTimer progressTimer_;
};

}  // namespace trackdesk
