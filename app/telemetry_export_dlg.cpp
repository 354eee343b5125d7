/*
 * Builds the export dialog and reads its choices back. The format buttons carry the enum's integer
 * value as their id and the scope buttons 0 (recording) and 1 (group), so choice() can cast
 * checkedId() straight back and SetChoice() can find a button from a value. The zone list begins
 * with an item without data for the computer's zone, followed by one item per offset, whose data
 * is the offset in seconds. ChooseTelemetryExportWithDialog runs the dialog modally and reads the
 * choice only when it was accepted.
 */
#include "telemetry_export_dlg.h"

#include "track_export.h"
#include "ui_texts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::app {

QString TelemetryExtension(TelemetryFormat format) {
    switch (format) {
    case TelemetryFormat::Gpx:
        return QStringLiteral("gpx");
    case TelemetryFormat::Kml:
        return QStringLiteral("kml");
    case TelemetryFormat::Csv:
        return QStringLiteral("csv");
    case TelemetryFormat::Srt:
        return QStringLiteral("srt");
    }
    // Reached only by a value outside the enum's four.
    return {};
}

std::vector<int> OffsetChoices() {
    std::vector<int> offsets;
    // quarter runs from -48 to 56, giving 105 offsets: -48 gives -43200 s (-12:00), 0 gives 0, 1
    // gives 900 s (+00:15) and 56 gives 50400 s (+14:00).
    for (int quarter = -12 * 4; quarter <= 14 * 4; ++quarter) {
        offsets.push_back(quarter * 15 * 60);
    }
    return offsets;
}

CTelemetryExportDlg::CTelemetryExportDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(UiText::TelemetryExportTitle));
    formats_ = new QButtonGroup(this);
    auto* formatRow = new QHBoxLayout;
    const TelemetryFormat formats[] = {TelemetryFormat::Gpx, TelemetryFormat::Kml,
                                       TelemetryFormat::Csv, TelemetryFormat::Srt};
    for (const TelemetryFormat f : formats) {
        auto* button = new QRadioButton(TelemetryExtension(f).toUpper(), this);
        // The id is the enum's value, which choice() and SetChoice() rely on.
        formats_->addButton(button, static_cast<int>(f));
        formatRow->addWidget(button);
    }
    // Button 0 is Gpx, the same default as TelemetryExportChoice.
    formats_->button(0)->setChecked(true);
    scopes_ = new QButtonGroup(this);
    auto* scopeRow = new QHBoxLayout;
    auto* recording = new QRadioButton(Text(UiText::TelemetryScopeRecording), this);
    auto* group = new QRadioButton(Text(UiText::EventScopeGroup), this);
    scopes_->addButton(recording, 0);
    scopes_->addButton(group, 1);
    recording->setChecked(true);
    scopeRow->addWidget(recording);
    scopeRow->addWidget(group);
    zone_ = new QComboBox(this);
    // The invalid QVariant marks the computer's zone: choice() then leaves utcOffsetSeconds empty.
    zone_->addItem(Text(UiText::TelemetryZoneComputer), QVariant());
    for (const int offset : OffsetChoices()) {
        zone_->addItem(QStringLiteral("UTC") + UtcOffsetText(offset), offset);
    }
    zone_->setAccessibleName(Text(UiText::TelemetryZoneLabel));

    auto* form = new QFormLayout;
    form->addRow(Text(UiText::TelemetryFormatLabel), formatRow);
    form->addRow(Text(UiText::TelemetryScopeLabel), scopeRow);
    form->addRow(Text(UiText::TelemetryZoneLabel), zone_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text(UiText::OkButton));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text(UiText::CancelButton));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
}

TelemetryExportChoice CTelemetryExportDlg::choice() const {
    TelemetryExportChoice c;
    // checkedId() is -1 when no button is checked; max turns that into 0, Gpx.
    c.format = static_cast<TelemetryFormat>(std::max(0, formats_->checkedId()));
    // Anything but the group button, including no checked button, means the recording alone.
    c.group = scopes_->checkedId() == 1;
    const QVariant offset = zone_->currentData();
    if (offset.isValid()) {
        c.utcOffsetSeconds = offset.toInt();
    }
    return c;
}

void CTelemetryExportDlg::SetChoice(const TelemetryExportChoice& c) {
    formats_->button(static_cast<int>(c.format))->setChecked(true);
    scopes_->button(c.group ? 1 : 0)->setChecked(true);
    // The optional is tested for holding a value, not for being nonzero, so an offset of 0 selects
    // its UTC item rather than the computer's zone.
    zone_->setCurrentIndex(c.utcOffsetSeconds ? zone_->findData(*c.utcOffsetSeconds) : 0);
}

std::optional<TelemetryExportChoice> ChooseTelemetryExportWithDialog(QWidget* owner) {
    // The dialog lives on the stack, so its choice is read before it is destroyed on return.
    CTelemetryExportDlg dialog(owner);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.choice();
}

} // namespace kv::app
