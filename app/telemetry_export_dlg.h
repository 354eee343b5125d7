#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QWidget;

// The choices of a telemetry export from the viewer: the file format, the
// recording on show or its whole group, and the offset from UTC the
// recorder's clock is taken at.
namespace kv::app {

enum class TelemetryFormat : int { Gpx, Kml, Csv, Srt };

struct TelemetryExportChoice {
    TelemetryFormat format = TelemetryFormat::Gpx;
    bool group = false;                  // the group on show instead of the recording
    std::optional<int> utcOffsetSeconds; // none: the computer's zone at the first recording
};

// The file extension of a format, without the dot ("gpx").
QString TelemetryExtension(TelemetryFormat format);

// The offsets the zone list offers, in seconds east of UTC: -12:00 to
// +14:00 in quarter hours.
std::vector<int> OffsetChoices();

// Asks for the choices over owner; nothing when the user cancels.
using TelemetryExportChooser = std::function<std::optional<TelemetryExportChoice>(QWidget* owner)>;
std::optional<TelemetryExportChoice> ChooseTelemetryExportWithDialog(QWidget* owner);

class CTelemetryExportDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTelemetryExportDlg(QWidget* parent = nullptr);
    TelemetryExportChoice choice() const;
    void SetChoice(const TelemetryExportChoice& choice);

private:
    QButtonGroup* formats_ = nullptr;
    QButtonGroup* scopes_ = nullptr;
    QComboBox* zone_ = nullptr;
};

} // namespace kv::app
