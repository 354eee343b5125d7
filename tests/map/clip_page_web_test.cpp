// A clip's report page as a person opens it: loaded from the clip's folder in
// the web engine, both stills load and show in the picture, and nothing the
// page took from the card runs as script.

#include "cardmaker.h"
#include "clip_export.h"
#include "clip_extras.h"
#include "screenshot_folder.h"
#include "wait_for.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <set>

namespace kv::engine {
namespace {

namespace cm = cardmaker;

QVariant Eval(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    WaitFor([&] { return done; });
    return result;
}

// Whether rect of the shot shows a picture: among every second pixel many
// distinct colours, and hardly any of the page's white. A blank area, or the
// plot and text a frame drawn before the stills has there, fails one or the
// other.
bool ShowsPicture(const QImage& shot, const QRect& rect) {
    std::set<QRgb> seen;
    int samples = 0;
    int white = 0;
    const QRect inside = rect.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            const QRgb pixel = shot.pixel(x, y) & 0xFFFFFF;
            seen.insert(pixel);
            ++samples;
            white += qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240 ? 1 : 0;
        }
    }
    return samples > 0 && seen.size() >= 50 && white * 10 < samples;
}

TEST(ClipReportPage, OpensInTheWebEngineWithBothStills) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    cm::CardOptions options = cm::TinyCardOptions();
    options.frontWidth = 320;
    options.frontHeight = 192;
    options.rearWidth = 320;
    options.rearHeight = 192;
    options.count = 3;
    options.jobs = 2;
    options.modelCode = "<script>";
    const QString root = dir.path() + QStringLiteral("/CARD");
    QString error;
    ASSERT_TRUE(cm::WriteCard(options, root, &error)) << error.toStdString();
    RecordingList entries;
    for (const cm::CardRecording& r : cm::PlanCard(options)) {
        RecordingEntry e;
        e.frontPath = root + u'/' + r.FrontPath();
        e.frontName = r.front.fileName;
        e.rearPath = root + u'/' + r.RearPath();
        e.rearName = r.rear.fileName;
        entries.push_back(e);
    }
    CalendarTime moment{};
    moment.year = 2026;
    moment.month = 12;
    moment.day = 4;
    moment.hour = 8;
    moment.minute = 10;
    moment.second = 4;
    ClipRequest request = MomentClipRequest(entries, moment, 3, 3, dir.path());
    request.utcOffsetSeconds = 9 * 3600;
    AddStillsAndReport(request);
    ClipReport report;
    ASSERT_EQ(ExportClip(request, nullptr, report), kOperationDone) << report.error.toStdString();

    QWebEngineView view;
    view.resize(900, 1400);
    view.show();
    bool loaded = false;
    bool ok = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool success) {
        loaded = true;
        ok = success;
    });
    view.load(QUrl::fromLocalFile(report.folder + QStringLiteral("/report.html")));
    ASSERT_TRUE(WaitFor([&] { return loaded; })) << "the page did not load";
    ASSERT_TRUE(ok);

    // Both pictures came from the folder; the recorder's name is text, not a script.
    ASSERT_TRUE(WaitFor([&] {
        return Eval(view.page(), QStringLiteral("Array.from(document.images).filter(i => "
                                                "i.complete && i.naturalWidth > 0).length"))
                   .toInt() == 2;
    })) << "the stills did not load";
    EXPECT_EQ(Eval(view.page(), QStringLiteral("document.scripts.length")).toInt(), 0);
    EXPECT_EQ(Eval(view.page(), QStringLiteral("document.querySelector('table.settings "
                                               "td').textContent"))
                  .toString(),
              QStringLiteral("<script>"));

    const QJsonArray rects =
        QJsonDocument::fromJson(
            Eval(view.page(),
                 QStringLiteral("JSON.stringify(Array.from(document.images).map(i => { const r = "
                                "i.getBoundingClientRect(); return [r.x, r.y, r.width, "
                                "r.height]; }))"))
                .toString()
                .toUtf8())
            .array();
    ASSERT_EQ(rects.size(), 2);
    QImage shot;
    // Drawn once the compositor has the page with its pictures: every
    // still's area shows a picture rather than the page's white (an earlier
    // frame, laid out before the stills, has the plot there).
    EXPECT_TRUE(WaitFor([&] {
        shot = view.grab().toImage();
        const qreal scale = shot.devicePixelRatio();
        for (const QJsonValue& v : rects) {
            const QJsonArray r = v.toArray();
            const QRect area(qRound(r[0].toDouble() * scale), qRound(r[1].toDouble() * scale),
                             qRound(r[2].toDouble() * scale), qRound(r[3].toDouble() * scale));
            if (area.width() < 100 || area.height() < 50 || !ShowsPicture(shot, area)) {
                return false;
            }
        }
        return true;
    })) << "a still's area stays blank";
    EXPECT_TRUE(shot.save(ScreenshotFolder() + QStringLiteral("/clip_report_page.png")));
}

} // namespace
} // namespace kv::engine
