#pragma once

// The caption a clip's overlay video shows in its lower left corner: the
// recorder's time, the speed and the position of the record shown with a
// picture, drawn straight into the picture's YUV planes with a small built-in
// bitmap font (digits, the letters of "km/h" and the compass points), so that
// no font system is needed (the command line has none) and the rest of the
// picture is left exactly as decoded.

#include "track_export.h"

#include <QStringList>

#include <cstdint>

struct AVFrame;

namespace kv::engine {

// The caption's lines for a picture shown at clock (the recorder's time);
// row is the record shown with it (null when none): "2026-12-04 08:10:04",
// "45 km/h", "N35.681236 E139.767125" ("--- km/h" and "----" without them).
QStringList CaptionLines(const CalendarTime& clock, const TelemetryRow* row);

// The area the caption of lines takes in a picture of width x height,
// left, top, width and height in pixels (even numbers).
struct CaptionBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
CaptionBox CaptionArea(const QStringList& lines, int width, int height);

// Darkens the caption's area and writes the lines in white into frame, an
// 8-bit planar YUV picture. False when the frame has another layout.
bool DrawCaption(AVFrame* frame, const QStringList& lines);

} // namespace kv::engine
