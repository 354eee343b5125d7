/*
 * Carries the page's calls to the map side. Each JS2C_ method forwards to the attached
 * IHostWebViewFuncs, or returns zero, a null string or an invalid QVariant when none was given or
 * Detach has cleared it, so the page can keep calling after the map side has gone.
 */
#include "HostWebViewObject.h"

#include "ui_texts.h"

#include <QMetaObject>

namespace kv::map {

HostWebViewObject::HostWebViewObject(IHostWebViewFuncs* funcs, QString provider, QString tileUrl,
                                     QObject* parent)
    : QObject(parent), funcs_(funcs), provider_(std::move(provider)), tileUrl_(std::move(tileUrl)) {
}

void HostWebViewObject::CallCallbackAsynchronously(const QVariant&) {
    // The queued call runs once control returns to this object's event loop, so the signal never
    // fires inside the page's own call.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT callbackRequested(); }, Qt::QueuedConnection);
}

// Echoes its arguments: ("a", 3) gives "TestMethod(a, 3) called.\n".
QString HostWebViewObject::TestMethod(const QString& stringParameter, int integerParameter) {
    return QStringLiteral("TestMethod(") + stringParameter + QStringLiteral(", ") +
           QString::number(integerParameter) + QStringLiteral(") called.\n");
}

int HostWebViewObject::JS2C_ConnectTest() {
    return funcs_ ? funcs_->ConnectTest() : 0;
}

int HostWebViewObject::JS2C_TilesOnline() {
    return funcs_ ? funcs_->TilesOnline() : 0;
}

QString HostWebViewObject::JS2C_GetMapURL() {
    return funcs_ ? funcs_->GetMapUrl() : QString();
}

QVariant HostWebViewObject::JS2C_GetGPSData() {
    return funcs_ ? funcs_->GetGpsData() : QVariant();
}

// The page's argument is ignored; the grid comes from the map side alone.
QVariant HostWebViewObject::JS2C_GetGridData(const QVariant&) {
    return funcs_ ? funcs_->GetGridData() : QVariant();
}

QString HostWebViewObject::JS2C_GetRelJpgNum() {
    return funcs_ ? funcs_->GetRelJpgNum() : QString();
}

void HostWebViewObject::JS2C_OnClickCrashPoint(int ifile, int igrid, int ipos, int valid,
                                               double lat, double lng, double speed,
                                               double direction) {
    if (funcs_) {
        funcs_->OnClickCrashPoint(ifile, igrid, ipos, valid, lat, lng, speed, direction);
    }
}

void HostWebViewObject::JS2C_OnInitHtml() {
    if (funcs_) {
        funcs_->OnInitHtml();
    }
}

void HostWebViewObject::JS2C_SetSend() {
    if (funcs_) {
        funcs_->SetSend();
    }
}

// Read through the constant offlineText property, in the language Text chooses.
QString HostWebViewObject::offlineText() const {
    return Text(UiText::MapOfflineBanner);
}

} // namespace kv::map
