/*
 * Checks in the background whether the map service can be reached. A ConnectionProbe lives on its
 * own thread, where Begin creates its network manager and a one-second timer. Each Check sends one
 * HEAD request, unless one is still pending, and writes the result into the owner's atomic
 * connected flag before emitting checked. The owner's enabled flag is read on both threads, and
 * SetEnabled clears connected at once. Start launches the thread and queues Begin; the destructor
 * runs End on the probe's thread, then quits and waits, and the probe is freed when the thread
 * finishes.
 */
#include "inet_connection_async.h"

#include "map_profile.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace kv::map {

namespace {

constexpr int kCheckPeriodMs = 1000;
// A service that has not answered within this time counts as unreachable.
constexpr int kAnswerTimeoutMs = 5000;

} // namespace

// The checker's side: its network access and its timer live on the
// checker's thread.
class ConnectionProbe : public QObject {
public:
    ConnectionProbe(CInetConnectionAsync& owner, QUrl target, bool useSystemProxy)
        : owner_(owner), target_(std::move(target)), useSystemProxy_(useSystemProxy) {}

    // Begin runs on the checker thread, so the manager and the timer are created there with the
    // probe as their parent.
    void Begin() {
        network_ = new QNetworkAccessManager(this);
        if (useSystemProxy_) {
            // setUseSystemConfiguration changes the proxy setting for the whole process, not only
            // for this manager.
            QNetworkProxyFactory::setUseSystemConfiguration(true);
        } else {
            network_->setProxy(QNetworkProxy::NoProxy);
        }
        timer_ = new QTimer(this);
        timer_->setInterval(kCheckPeriodMs);
        connect(timer_, &QTimer::timeout, this, [this] { Check(); });
        timer_->start();
        // The first check is sent at once instead of one period later.
        Check();
    }

    void Check() {
        if (owner_.enabled.load() == 0) {
            owner_.connected = 0;
            Q_EMIT owner_.checked(false);
            return;
        }
        // At most one request is in flight; with a 5 s timeout and a 1 s period, a silent server
        // makes up to about four ticks return here.
        if (pending_) {
            return; // the last test has not ended yet
        }
        QNetworkRequest request(target_);
        request.setRawHeader("Accept", "*/*");
        // The tile server's usage policy asks every client to name itself.
        request.setHeader(QNetworkRequest::UserAgentHeader, MapUserAgent());
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // The answer is never saved to or read from the cache, so a cached reply cannot make the
        // service look reachable.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setTransferTimeout(kAnswerTimeoutMs);
        pending_ = network_->head(request);
        connect(pending_, &QNetworkReply::finished, this, [this, reply = pending_] {
            // Any answer of the server, even an HTTP error, means it can be reached.
            const bool answered =
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
            reply->deleteLater();
            pending_ = nullptr;
            // enabled is read again because it may have been switched off while the request was
            // running.
            const bool on = answered && owner_.enabled.load() != 0;
            owner_.connected = on ? 1 : 0;
            Q_EMIT owner_.checked(on);
        });
    }

    void End() {
        if (pending_) {
            pending_->abort();
        }
        // Without the timer no further checks start; the manager goes with the probe.
        delete timer_;
        timer_ = nullptr;
    }

private:
    CInetConnectionAsync& owner_;
    QUrl target_;
    bool useSystemProxy_;
    QNetworkAccessManager* network_ = nullptr;
    QTimer* timer_ = nullptr;
    QPointer<QNetworkReply> pending_;
};

CInetConnectionAsync::CInetConnectionAsync(QUrl target, bool useSystemProxy, QObject* parent)
    : QObject(parent) {
    thread_.setObjectName(QStringLiteral("connection checker"));
    // The probe has no parent so that it can be moved to the thread, and it is moved before the
    // thread starts.
    probe_ = new ConnectionProbe(*this, std::move(target), useSystemProxy);
    probe_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, probe_, &QObject::deleteLater);
}

CInetConnectionAsync::~CInetConnectionAsync() {
    // End must run on the probe's thread, and the blocking call waits for it; when the thread
    // never ran, no deleteLater can run, so the probe is deleted here.
    if (thread_.isRunning()) {
        QMetaObject::invokeMethod(
            probe_, [this] { probe_->End(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    } else {
        delete probe_;
    }
}

void CInetConnectionAsync::Start() {
    if (thread_.isRunning()) {
        return;
    }
    thread_.start();
    // Begin is queued so that it runs inside the new thread's event loop.
    QMetaObject::invokeMethod(
        probe_, [this] { probe_->Begin(); }, Qt::QueuedConnection);
}

void CInetConnectionAsync::SetEnabled(bool on) {
    enabled = on ? 1 : 0;
    if (!on) {
        connected = 0;
    }
}

void CInetConnectionAsync::CheckConnection() {
    // connected is cleared on the caller's thread at once; the queued Check then also reports
    // false.
    if (enabled.load() == 0) {
        connected = 0;
    }
    if (thread_.isRunning()) {
        QMetaObject::invokeMethod(
            probe_, [this] { probe_->Check(); }, Qt::QueuedConnection);
    }
}

} // namespace kv::map
