#pragma once

// The report page of a clip (report.html): one printable page with the
// moment's time, kind, peak acceleration, speed and place, the stills of both
// cameras, a small plot of the clip's acceleration, the recordings used with
// their SHA-256 and the recorder's settings from the card. Plain text
// building: every text taken from files is HTML-escaped; the stills are
// referred to by their names in the same folder, the plot is inline SVG, so
// the page needs nothing else.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace kv::engine {

struct ClipPageStill {
    QString camera; // "前方カメラ"
    QString file;   // name in the folder; empty when there is no still
    QString note;   // why there is none
};

struct ClipPageSample {
    double seconds = 0.0; // on the clip's time line
    double x = 0.0;       // G
    double y = 0.0;
    double z = 0.0;
};

struct ClipPageSource {
    QString name;   // as SHA256SUMS names it
    QString sha256; // hex
};

struct ClipPageFacts {
    QString title;      // the clip's folder name
    QString momentText; // recorder time and its UTC offset
    QString kind;       // the moment's event labels; empty for a chosen moment
    std::optional<double> speedKmh;
    bool hasFix = false;
    double latitude = 0.0;
    double longitude = 0.0;
    std::vector<ClipPageStill> stills;
    std::vector<ClipPageSample> acceleration;
    std::optional<double> momentSeconds; // where the moment lies in the plot
    std::vector<ClipPageSource> sources;
    std::vector<std::pair<QString, QString>> settings; // the recorder's, label and value
    QStringList notes;                                 // what the export had to say
};

// The largest absolute acceleration of the samples and the axis it was on
// ('X', 'Y' or 'Z'; 0 without samples).
struct ClipPeak {
    double g = 0.0;
    char axis = 0;
    double seconds = 0.0;
};
ClipPeak PeakAcceleration(const std::vector<ClipPageSample>& samples);

// The page as UTF-8 HTML.
QByteArray ClipReportHtml(const ClipPageFacts& facts);

} // namespace kv::engine
