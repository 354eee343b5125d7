/*
 * Enforces the page rules on the map view. The interceptor blocks any request that RequestAllowed
 * rejects for its allow-list. The page asks JudgeNavigation about each navigation and
 * JudgeNewWindow about each window request, and createWindow never creates a window. Every verdict
 * other than Allow goes through Apply, which hands the address to the outside opener when the
 * verdict says so and emits navigationRefused in every case.
 */
#include "map_web_page.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineUrlRequestInfo>

namespace kv::map {

namespace {

Q_LOGGING_CATEGORY(lcMapPage, "kolvista.map.page")

NavigationKind KindOf(QWebEnginePage::NavigationType type) {
    // NavigationTypeOther, and any type not listed, maps to NavigationKind::Other.
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return NavigationKind::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return NavigationKind::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return NavigationKind::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return NavigationKind::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return NavigationKind::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return NavigationKind::Redirect;
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return NavigationKind::Other;
}

} // namespace

bool OpenInDesktopBrowser(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

CMapRequestInterceptor::CMapRequestInterceptor(PageAllowList allowed, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), allowed_(std::move(allowed)) {}

void CMapRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    // block(true) cancels the request before it leaves the engine.
    if (!RequestAllowed(info.requestUrl(), allowed_)) {
        qCInfo(lcMapPage) << "request refused:" << info.requestUrl().toDisplayString();
        info.block(true);
    }
}

CMapWebPage::CMapWebPage(QUrl bundledPage, QObject* parent)
    : QWebEnginePage(parent), bundledPage_(std::move(bundledPage)),
      openOutside_(OpenInDesktopBrowser) {
    // Both constructors connect the same handler and start with the desktop browser as opener.
    connect(this, &QWebEnginePage::newWindowRequested, this, &CMapWebPage::OnNewWindow);
}

CMapWebPage::CMapWebPage(QWebEngineProfile* profile, QUrl bundledPage, QObject* parent)
    : QWebEnginePage(profile, parent), bundledPage_(std::move(bundledPage)),
      openOutside_(OpenInDesktopBrowser) {
    connect(this, &QWebEnginePage::newWindowRequested, this, &CMapWebPage::OnNewWindow);
}

bool CMapWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // Allow lets the navigation proceed; any other verdict goes to Apply and returns false, so the
    // page stays where it is.
    const NavigationVerdict verdict = JudgeNavigation(url, KindOf(type), isMainFrame, bundledPage_);
    if (verdict == NavigationVerdict::Allow) {
        return true;
    }
    Apply(verdict, url);
    return false;
}

// Returning null means no page is created for a script or link that asks for a new window.
QWebEnginePage* CMapWebPage::createWindow(WebWindowType) {
    return nullptr;
}

void CMapWebPage::OnNewWindow(QWebEngineNewWindowRequest& request) {
    // Never opened here (the request stays unanswered, so no window exists).
    Apply(JudgeNewWindow(request.requestedUrl(), request.isUserInitiated()),
          request.requestedUrl());
}

void CMapWebPage::Apply(NavigationVerdict verdict, const QUrl& url) {
    // An OpenOutside verdict with an empty opener is only logged as refused, and the signal is
    // emitted in both branches.
    if (verdict == NavigationVerdict::OpenOutside && openOutside_) {
        qCInfo(lcMapPage) << "opened in the desktop's browser:" << url.toDisplayString();
        openOutside_(url);
    } else {
        qCInfo(lcMapPage) << "navigation refused:" << url.toDisplayString();
    }
    Q_EMIT navigationRefused(url);
}

} // namespace kv::map
