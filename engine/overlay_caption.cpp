/*
 * Builds and draws a clip's caption in the lower left corner of a picture. CaptionLines turns a
 * telemetry row, or the clock when the row has no stamp, into three text lines. CaptionArea sizes
 * a box from the longest line and the line count, scaled by the picture height. DrawCaption uses
 * that same box: it accepts only 8-bit three-plane YUV, darkens the box's luma, pulls its chroma
 * towards grey, then sets a square of white luma for each lit font pixel, clipped to the box.
 */
#include "overlay_caption.h"

#include <algorithm>
#include <array>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace kv::engine {

namespace {

// A cell is a glyph plus one blank column to its right and three blank rows, so at scale 1 a
// character takes 6 x 10 pixels.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kCellWidth = kGlyphWidth + 1;
constexpr int kCellHeight = kGlyphHeight + 3;
// The margin is counted in font pixels, so it grows with the scale too.
constexpr int kMargin = 4; // cells of the font's pixels around the text

struct Glyph {
    char c;
    std::array<std::uint8_t, kGlyphHeight> rows; // five bits a row, the left pixel highest
};

// Only the characters listed here can be drawn; GlyphOf returns null for any other, and
// DrawCaption leaves its cell blank.
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
};

// A linear search over the table; the comparison goes through QLatin1Char, so only Latin-1
// characters can match an entry.
const Glyph* GlyphOf(QChar c) {
    for (const Glyph& g : kGlyphs) {
        if (QChar(QLatin1Char(g.c)) == c) {
            return &g;
        }
    }
    return nullptr; // drawn as a blank
}

// Font pixels per picture pixel: a line is about a thirtieth of the height.
int ScaleOf(int height) {
    // Integer division: a height of 1080 gives 3, 720 gives 2, and anything under 600 gives 1.
    return std::max(1, height / 300);
}

} // namespace

QStringList CaptionLines(const CalendarTime& clock, const TelemetryRow* row) {
    // The row's own stamp is preferred; the clock is used when there is no row or the row has no
    // stamp.
    const CalendarTime& t = row && row->hasStamp ? row->stamp : clock;
    QStringList lines;
    lines << QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                               t.minute, t.second);
    // qRound rounds to the nearest whole number, so 45.6 km/h is shown as 46.
    lines << (row && row->hasSpeed ? QStringLiteral("%1 km/h").arg(qRound(row->speedKmh))
                                   : QStringLiteral("--- km/h"));
    if (row && row->fix) {
        // The hemisphere letter comes from the sign and the value from its magnitude with six
        // decimals, so a latitude of -33.5 reads "S33.500000".
        lines << QStringLiteral("%1%2 %3%4")
                     .arg(QChar(row->latitude < 0 ? u'S' : u'N'))
                     .arg(std::abs(row->latitude), 0, 'f', 6)
                     .arg(QChar(row->longitude < 0 ? u'W' : u'E'))
                     .arg(std::abs(row->longitude), 0, 'f', 6);
    } else {
        lines << QStringLiteral("----");
    }
    return lines;
}

// Example at 1920 x 1080 with three lines, the longest 19 characters: the scale is 3, the width is
// (19*6 + 8)*3 = 366 and the height is (3*10 + 8)*3 = 114. Both are clamped to the picture and
// rounded down to an even number, so that 4:2:0 chroma rows and columns line up with the box.
CaptionBox CaptionArea(const QStringList& lines, int width, int height) {
    const int scale = ScaleOf(height);
    qsizetype longest = 0;
    for (const QString& line : lines) {
        longest = std::max(longest, line.size());
    }
    CaptionBox box;
    box.width =
        std::min<int>(width, (static_cast<int>(longest) * kCellWidth + 2 * kMargin) * scale) & ~1;
    box.height = std::min<int>(
                     height, (static_cast<int>(lines.size()) * kCellHeight + 2 * kMargin) * scale) &
                 ~1;
    box.x = 0;
    // The box sits against the bottom edge; with an odd height such as 1081, 967 is rounded down
    // to 966, which leaves one row below it.
    box.y = (height - box.height) & ~1;
    return box;
}

bool DrawCaption(AVFrame* frame, const QStringList& lines) {
    // Frames that are not three-component, are RGB, are not planar or are not 8 bits deep return
    // false and are left untouched.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!desc || desc->nb_components != 3 || (desc->flags & AV_PIX_FMT_FLAG_RGB) ||
        !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) || desc->comp[0].depth != 8) {
        return false;
    }
    const CaptionBox box = CaptionArea(lines, frame->width, frame->height);
    const int scale = ScaleOf(frame->height);
    // Full range is taken from the JPEG-style formats or the JPEG range tag; otherwise black and
    // white are the limited-range 16 and 235.
    const bool full =
        frame->format == AV_PIX_FMT_YUVJ420P || frame->format == AV_PIX_FMT_YUVJ422P ||
        frame->format == AV_PIX_FMT_YUVJ444P || frame->color_range == AVCOL_RANGE_JPEG;
    const int black = full ? 0 : 16;
    const int white = full ? 255 : 235;

    // The box: luma a quarter as bright, colour drawn to grey.
    for (int y = box.y; y < box.y + box.height; ++y) {
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = box.x; x < box.x + box.width; ++x) {
            // Limited-range luma of 200 becomes 16 + 184/4 = 62, keeping it above black.
            row[x] = static_cast<std::uint8_t>(black + (row[x] - black) / 4);
        }
    }
    // These are the chroma subsampling shifts: for 4:2:0 both are 1, so box rows 966 to 1079 map
    // to chroma rows 483 to 539.
    const int cw = desc->log2_chroma_w;
    const int ch = desc->log2_chroma_h;
    for (int plane = 1; plane <= 2; ++plane) {
        for (int y = box.y >> ch; y < (box.y + box.height) >> ch; ++y) {
            std::uint8_t* row =
                frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            for (int x = box.x >> cw; x < (box.x + box.width) >> cw; ++x) {
                // The value moves three quarters of the way to neutral 128; 200 becomes 146, and
                // 40 becomes 106 because integer division truncates towards zero.
                row[x] = static_cast<std::uint8_t>(128 + (row[x] - 128) / 4);
            }
        }
    }

    // The text, a font pixel a square of scale picture pixels.
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // The +1 leaves one blank font row above each line's glyphs and two below, from the three
        // spare rows of the cell.
        const int top = box.y + (kMargin + static_cast<int>(n) * kCellHeight + 1) * scale;
        for (qsizetype i = 0; i < lines[n].size(); ++i) {
            const Glyph* glyph = GlyphOf(lines[n][i]);
            if (!glyph) {
                continue;
            }
            const int left = box.x + (kMargin + static_cast<int>(i) * kCellWidth) * scale;
            for (int gy = 0; gy < kGlyphHeight; ++gy) {
                for (int gx = 0; gx < kGlyphWidth; ++gx) {
                    // 0x10 >> gx tests the five bits from the highest down, so gx 0 is the glyph's
                    // left column.
                    if (!(glyph->rows[static_cast<std::size_t>(gy)] & (0x10 >> gx))) {
                        continue;
                    }
                    for (int py = top + gy * scale; py < top + (gy + 1) * scale; ++py) {
                        for (int px = left + gx * scale; px < left + (gx + 1) * scale; ++px) {
                            // The clamped, even-rounded box can be smaller than the text, so font
                            // pixels outside it are dropped rather than written past the darkened
                            // area.
                            if (px < box.x + box.width && py < box.y + box.height) {
                                frame
                                    ->data[0][static_cast<std::ptrdiff_t>(py) * frame->linesize[0] +
                                              px] = static_cast<std::uint8_t>(white);
                            }
                        }
                    }
                }
            }
        }
    }
    return true;
}

} // namespace kv::engine
