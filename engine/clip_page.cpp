/*
 * Builds a self-contained HTML page in Japanese for one clip: a facts table, stills, an SVG
 * acceleration plot, the source files with their SHA-256, the recorder's settings and notes.
 * ClipReportHtml computes the peak once with PeakAcceleration and hands it to AccelerationPlot,
 * which uses it to scale the vertical axis. Every string field of ClipPageFacts passes through Esc
 * before insertion, and the page is returned as UTF-8 to match its meta charset. The
 * Content-Security-Policy allows only inline styles and images from self, file: or data: URLs.
 */
#include "clip_page.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace kv::engine {

namespace {

QString Esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Fixed-point text with exactly `decimals` places and no exponent.
QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Labels for the axis codes that PeakAcceleration produces; any other code gives an empty string.
QString AxisName(char axis) {
    switch (axis) {
    case 'X':
        return QStringLiteral("X（前後）");
    case 'Y':
        return QStringLiteral("Y（左右）");
    case 'Z':
        return QStringLiteral("Z（上下）");
    default:
        return QString();
    }
}

// The three axes over the clip as polylines, the moment as a red line.
QString AccelerationPlot(const ClipPageFacts& f, const ClipPeak& peak) {
    // The plot area is 640 - 44 - 8 = 588 units wide and 180 - 8 - 22 = 150 high. The left margin
    // holds the G labels and the bottom margin the time labels.
    constexpr double kWidth = 640;
    constexpr double kHeight = 180;
    constexpr double kLeft = 44;
    constexpr double kRight = 8;
    constexpr double kTop = 8;
    constexpr double kBottom = 22;
    const std::vector<ClipPageSample>& s = f.acceleration;
    if (s.empty()) {
        return QStringLiteral("<p class=\"none\">加速度の記録がありません。</p>\n");
    }
    const double t0 = s.front().seconds;
    // Keeps t1 above t0 so that px never divides by zero when there is one sample or all samples
    // share one time.
    const double t1 = std::max(s.back().seconds, t0 + 0.001);
    // Whole G above the peak, at least one.
    const double range = std::max(1.0, std::ceil(peak.g));
    const double plotW = kWidth - kLeft - kRight;
    const double plotH = kHeight - kTop - kBottom;
    // px maps t0..t1 to x = 44..632. py maps +range to y = 8, 0 to 83 and -range to 158, with
    // values beyond the range clamped to the edge.
    const auto px = [&](double t) { return kLeft + (t - t0) / (t1 - t0) * plotW; };
    const auto py = [&](double g) {
        return kTop + (range - std::clamp(g, -range, range)) / (2 * range) * plotH;
    };
    QString svg = QStringLiteral("<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" "
                                 "viewBox=\"0 0 %1 %2\" width=\"%1\" height=\"%2\" role=\"img\" "
                                 "aria-label=\"加速度\">\n")
                      .arg(kWidth)
                      .arg(kHeight);
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#fff\" "
                          "stroke=\"#888\"/>\n")
               .arg(kLeft)
               .arg(kTop)
               .arg(plotW)
               .arg(plotH);
    // Grid lines at the top, middle and bottom. Each label is right-aligned 4 units left of the
    // plot and lowered 4 units to sit level with its line.
    for (const double g : {range, 0.0, -range}) {
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#ccc\"/>"
                              "<text x=\"%4\" y=\"%5\" text-anchor=\"end\">%6 G</text>\n")
                   .arg(kLeft)
                   .arg(Number(py(g), 1))
                   .arg(kLeft + plotW)
                   .arg(kLeft - 4)
                   .arg(Number(py(g) + 4, 1))
                   .arg(Number(g, 0));
    }
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\">%3 s</text><text x=\"%4\" y=\"%2\" "
                          "text-anchor=\"end\">%5 s</text>\n")
               .arg(kLeft)
               .arg(kHeight - 6)
               .arg(Number(t0, 1))
               .arg(kLeft + plotW)
               .arg(Number(t1, 1));
    // Member pointers choose which sample field each polyline reads, so one loop draws all three
    // axes.
    const struct {
        double ClipPageSample::*axis;
        const char* colour;
    } lines[] = {{&ClipPageSample::x, "#1f77b4"},
                 {&ClipPageSample::y, "#2ca02c"},
                 {&ClipPageSample::z, "#9467bd"}};
    for (const auto& line : lines) {
        QString points;
        for (const ClipPageSample& sample : s) {
            points +=
                Number(px(sample.seconds), 1) + u',' + Number(py(sample.*line.axis), 1) + u' ';
        }
        svg += QStringLiteral("<polyline fill=\"none\" stroke=\"%1\" stroke-width=\"1.2\" "
                              "points=\"%2\"/>\n")
                   .arg(QLatin1String(line.colour), points.trimmed());
    }
    // The moment line is drawn only when the moment falls within the sampled span.
    if (f.momentSeconds && *f.momentSeconds >= t0 && *f.momentSeconds <= t1) {
        svg += QStringLiteral("<line class=\"moment\" x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" "
                              "stroke=\"#d62728\" stroke-width=\"2\"/>\n")
                   .arg(Number(px(*f.momentSeconds), 1))
                   .arg(kTop)
                   .arg(kTop + plotH);
    }
    svg += QStringLiteral(
        "</svg>\n<p class=\"legend\"><span style=\"color:#1f77b4\">■</span> X（前後）"
        " <span style=\"color:#2ca02c\">■</span> Y（左右）"
        " <span style=\"color:#9467bd\">■</span> Z（上下）"
        " <span style=\"color:#d62728\">|</span> 場面の時刻</p>\n");
    return svg;
}

} // namespace

// The first value is always taken while axis is 0. After that, only a strictly larger magnitude
// replaces it, so ties keep the earlier sample and, within a sample, the order X, Y, Z. For
// example, samples (-0.8, 0.5, 1.0) and (0.9, 0, 0) give 1.0 G on Z. Empty input returns the peak
// as constructed.
ClipPeak PeakAcceleration(const std::vector<ClipPageSample>& samples) {
    ClipPeak peak;
    for (const ClipPageSample& s : samples) {
        for (const auto& [axis, g] :
             {std::pair{'X', s.x}, std::pair{'Y', s.y}, std::pair{'Z', s.z}}) {
            if (peak.axis == 0 || std::fabs(g) > peak.g) {
                peak = {std::fabs(g), axis, s.seconds};
            }
        }
    }
    return peak;
}

QByteArray ClipReportHtml(const ClipPageFacts& f) {
    const ClipPeak peak = PeakAcceleration(f.acceleration);
    QString h;
    h += QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "
        "'self' file: data:; style-src 'unsafe-inline'\">\n");
    h += QStringLiteral("<title>%1</title>\n").arg(Esc(f.title));
    h += QStringLiteral(
        "<style>\n"
        "body{font-family:sans-serif;font-size:11pt;margin:16px;color:#000;background:#fff}\n"
        "h1{font-size:15pt;margin:0 0 8px}h2{font-size:12pt;margin:14px 0 4px;"
        "border-bottom:1px solid #888}\n"
        "table{border-collapse:collapse}td,th{padding:2px 8px 2px 0;text-align:left;"
        "vertical-align:top}\n"
        ".stills{display:flex;gap:8px}.stills figure{margin:0;flex:1}"
        ".stills img{width:100%;height:auto;border:1px solid #888}\n"
        ".hash{font-family:monospace;font-size:8pt;word-break:break-all}\n"
        ".plot{width:100%;height:auto;max-width:640px}.plot text{font-size:10px}\n"
        ".none{color:#555}\n"
        "@page{size:A4;margin:12mm}\n"
        "@media print{body{margin:0}section{break-inside:avoid}}\n"
        "</style>\n</head>\n<body>\n");
    h += QStringLiteral("<h1>場面の記録 %1</h1>\n").arg(Esc(f.title));

    h += QStringLiteral("<section>\n<table class=\"facts\">\n");
    // valueHtml is inserted as it is, so every caller passes text already escaped or built from
    // numbers.
    const auto row = [&h](const QString& label, const QString& valueHtml) {
        h += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(label, valueHtml);
    };
    row(QStringLiteral("時刻"), Esc(f.momentText));
    // An empty kind marks a moment the user chose rather than a recorded event.
    row(QStringLiteral("種類"),
        f.kind.isEmpty() ? QStringLiteral("選んだ場面（イベントではありません）") : Esc(f.kind));
    row(QStringLiteral("最大加速度"),
        peak.axis ? QStringLiteral("%1 G（%2、%3 s）")
                        .arg(Number(peak.g, 2), AxisName(peak.axis), Number(peak.seconds, 1))
                  : QStringLiteral("記録なし"));
    row(QStringLiteral("速度"), f.speedKmh ? QStringLiteral("%1 km/h").arg(Number(*f.speedKmh, 0))
                                           : QStringLiteral("記録なし"));
    // Negative coordinates switch the hemisphere word. For example, -33.868800 becomes 南緯
    // 33.868800°.
    row(QStringLiteral("位置"),
        f.hasFix ? QStringLiteral("北緯 %1° 東経 %2°")
                       .arg(Number(f.latitude, 6), Number(f.longitude, 6))
                       .replace(QStringLiteral("北緯 -"), QStringLiteral("南緯 "))
                       .replace(QStringLiteral("東経 -"), QStringLiteral("西経 "))
                 : QStringLiteral("測位なし"));
    h += QStringLiteral("</table>\n</section>\n");

    h += QStringLiteral("<section>\n<h2>静止画</h2>\n<div class=\"stills\">\n");
    for (const ClipPageStill& still : f.stills) {
        h += QStringLiteral("<figure>");
        // Without a file, the still's note is shown instead of an image; the caption with the
        // camera name appears either way.
        if (!still.file.isEmpty()) {
            h += QStringLiteral("<img src=\"%1\" alt=\"%2\">")
                     .arg(Esc(still.file), Esc(still.camera));
        } else {
            h += QStringLiteral("<p class=\"none\">%1</p>").arg(Esc(still.note));
        }
        h += QStringLiteral("<figcaption>%1</figcaption></figure>\n").arg(Esc(still.camera));
    }
    h += QStringLiteral("</div>\n</section>\n");

    h += QStringLiteral("<section>\n<h2>加速度</h2>\n") + AccelerationPlot(f, peak) +
         QStringLiteral("</section>\n");

    h += QStringLiteral("<section>\n<h2>元の録画と SHA-256</h2>\n<table class=\"sources\">\n");
    for (const ClipPageSource& source : f.sources) {
        h += QStringLiteral("<tr><td>%1</td><td class=\"hash\">%2</td></tr>\n")
                 .arg(Esc(source.name), Esc(source.sha256));
    }
    h += QStringLiteral(
        "</table>\n<p>このフォルダーの全ファイルと元の録画の SHA-256 は "
        "SHA256SUMS にあります（<code>sha256sum -c SHA256SUMS</code> で確かめられます）。"
        "</p>\n</section>\n");

    h += QStringLiteral("<section>\n<h2>ドライブレコーダーの設定</h2>\n");
    if (f.settings.empty()) {
        h += QStringLiteral("<p class=\"none\">カードに設定ファイルがありません。</p>\n");
    } else {
        h += QStringLiteral("<table class=\"settings\">\n");
        for (const auto& [label, value] : f.settings) {
            h += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(Esc(label), Esc(value));
        }
        h += QStringLiteral("</table>\n");
    }
    h += QStringLiteral("</section>\n");

    // The notes section is left out entirely when there are no notes.
    if (!f.notes.isEmpty()) {
        h += QStringLiteral("<section>\n<h2>注記</h2>\n<ul>\n");
        for (const QString& note : f.notes) {
            h += QStringLiteral("<li>%1</li>\n").arg(Esc(note));
        }
        h += QStringLiteral("</ul>\n</section>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    // UTF-8 to agree with the meta charset declared in the head.
    return h.toUtf8();
}

} // namespace kv::engine
