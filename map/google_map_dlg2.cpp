/*
 * Embeds a web view that shows the map page and links it to the map side. SetHost (or the test
 * setters) fills in the provider, page address, allow-list and cache folder. The first paint or
 * StartWebView then reads them once to build the view, its page, the request interceptor, the web
 * channel and the host object. The channel is attached to the page only while the shown address is
 * bundled; OfferChannelFor checks this again on every urlChanged. Load results go out as
 * pageLoaded, and a page process that dies before any successful load goes out as webEngineFailed.
 */
#include "google_map_dlg2.h"

#include "HostWebViewObject.h"
#include "map_profile.h"

#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace kv::map {

namespace {
Q_LOGGING_CATEGORY(lcMapView, "kolvista.map.view")
}

CGoogleMapDlg2::CGoogleMapDlg2(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CGoogleMapDlg2::~CGoogleMapDlg2() {
    // Both host_ and channel_ are null when StartWebView never ran, and then only the null view is
    // deleted.
    if (host_) {
        host_->Detach();
    }
    if (channel_ && host_) {
        channel_->deregisterObject(host_);
    }
    // The view (and its page) go before the channel and the host they use.
    delete view_;
    view_ = nullptr;
}

void CGoogleMapDlg2::SetHost(IHostWebViewFuncs* funcs, const QString& providerName) {
    funcs_ = funcs;
    const MapProvider provider = ProviderFromName(providerName);
    provider_ = provider;
    pageUrl_ = BundledPageUrl(provider);
    allowList_ = PageAllowListFor(provider);
}

void CGoogleMapDlg2::StartWebView() {
    // started_ is set before anything is built, so any later call, including the one from
    // paintEvent, returns at once.
    if (started_) {
        return;
    }
    started_ = true;
    view_ = new QWebEngineView(this);
    // The profile comes from MapProfile, where an empty cacheFolder_ means the default folder; the
    // page is a child of the view, so deleting the view deletes the page.
    page_ = new CMapWebPage(MapProfile(cacheFolder_), pageUrl_, view_);
    page_->SetOutsideOpener(openOutside_);
    // The interceptor is installed on this page only and is parented to it, so it filters this
    // page's requests and dies with it.
    interceptor_ = new CMapRequestInterceptor(allowList_, page_);
    page_->setUrlRequestInterceptor(interceptor_);
    view_->setPage(page_);
    // Scripts run for the map library, but the page cannot open windows or reach remote or file
    // addresses from local content.
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);

    channel_ = new QWebChannel(this);
    // funcs_ is whatever SetHost stored, and it is null if SetHost was never called.
    host_ = new HostWebViewObject(funcs_, ProviderName(provider_), tileUrl_, this);
    channel_->registerObject(QStringLiteral("sample"), host_);
    // channelOffered_ starts false, so the bundled start address attaches the channel before the
    // load begins; every later address change is judged again.
    OfferChannelFor(pageUrl_);
    connect(page_, &QWebEnginePage::urlChanged, this, &CGoogleMapDlg2::OfferChannelFor);

    // The zoom is set again after every finished load, not only once before the first one.
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (view_) {
            view_->setZoomFactor(kMapZoomFactor);
        }
        if (ok) {
            everLoaded_ = true;
        } else {
            // Also the end of a navigation the page was refused.
            qCInfo(lcMapView) << "a load in the map view did not finish; the view shows"
                              << (page_ ? page_->url().toDisplayString() : QString());
        }
        Q_EMIT pageLoaded(ok);
    });
    connect(view_, &QWebEngineView::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                if (status == QWebEnginePage::NormalTerminationStatus) {
                    return;
                }
                qCWarning(lcMapView) << "the web engine's page process ended:" << status << code;
                // Only a crash before the first successful load counts as an engine failure; later
                // crashes are only logged.
                if (!everLoaded_) {
                    Q_EMIT webEngineFailed();
                }
            });
    view_->setGeometry(rect());
    view_->setZoomFactor(kMapZoomFactor);
    view_->load(pageUrl_);
    view_->show();
    view_->setFocus(Qt::OtherFocusReason);
}

void CGoogleMapDlg2::OfferChannelFor(const QUrl& url) {
    const bool offer = IsBundled(url);
    // For example, bundled then foreign then foreign: the first call attaches the channel, the
    // second detaches it, and the third returns because nothing changed.
    if (!page_ || offer == channelOffered_) {
        return;
    }
    channelOffered_ = offer;
    page_->setWebChannel(offer ? channel_ : nullptr);
}

void CGoogleMapDlg2::RunScript(const QString& script) {
    if (view_) {
        view_->page()->runJavaScript(script);
    }
}

bool CGoogleMapDlg2::PostUpdate(const QString& json) {
    // Returns false until StartWebView has created the view and the host.
    if (!view_ || !host_) {
        return false;
    }
    host_->PostMessage(json);
    return true;
}

void CGoogleMapDlg2::paintEvent(QPaintEvent*) {
    // WA_OpaquePaintEvent makes this widget responsible for its whole area, so it paints white
    // wherever the view does not yet cover it.
    if (!started_) {
        StartWebView();
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void CGoogleMapDlg2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view always fills the dialog, and the zoom is applied again at the new size.
    if (view_) {
        view_->setGeometry(rect());
        view_->setZoomFactor(kMapZoomFactor);
    }
}

} // namespace kv::map
