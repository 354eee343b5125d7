/*
 * Converts decoded AVFrames either into QImage RGB32 pictures of a requested size or into scaled
 * planar YUV copies. The colour matrix and range are read from each frame's tags and format.
 * Convert uses libyuv when the route is Fastest and the format has a libyuv layout, and swscale
 * otherwise. ScalePlanes does the libyuv scaling for both Convert and ScaledCopy, splitting
 * NV12/NV21 chroma into separate planes first. Calls on one instance reuse its split_ and scaled_
 * buffers and its cached swscale context.
 */
#include "picture_converter.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

namespace kv::engine {

namespace {

enum class Matrix { Bt601, Bt709, Bt2020 };

// Only the BT.709 and BT.2020 tags change the matrix; every other value, unspecified included,
// gets BT.601.
Matrix MatrixOf(const AVFrame* frame) {
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
        return Matrix::Bt709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return Matrix::Bt2020;
    default:
        return Matrix::Bt601; // also what an untagged stream gets
    }
}

// The yuvj formats are full range by definition; for every other format an unspecified range
// counts as limited.
bool IsFullRange(const AVFrame* frame) {
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
        return true;
    default:
        return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

// The table depends on both matrix and range; for example, BT.709 at limited range gets
// kYuvH709Constants.
const libyuv::YuvConstants* LibyuvConstants(const AVFrame* frame) {
    const bool full = IsFullRange(frame);
    switch (MatrixOf(frame)) {
    case Matrix::Bt709:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case Matrix::Bt2020:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    case Matrix::Bt601:
        break;
    }
    return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

// Only the matrix is chosen here; ConvertWithSwscale passes the range to swscale separately.
int SwscaleMatrix(const AVFrame* frame) {
    switch (MatrixOf(frame)) {
    case Matrix::Bt709:
        return SWS_CS_ITU709;
    case Matrix::Bt2020:
        return SWS_CS_BT2020;
    case Matrix::Bt601:
        break;
    }
    return SWS_CS_DEFAULT;
}

// How the chroma planes of a libyuv format are laid out.
enum class Layout { None, I420, I422, I444, NV12, NV21 };

// Only these 8-bit formats are listed; any other, 10-bit ones included, gives None and is
// converted through swscale.
Layout LayoutOf(int format) {
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        return Layout::I420;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        return Layout::I422;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        return Layout::I444;
    case AV_PIX_FMT_NV12:
        return Layout::NV12;
    case AV_PIX_FMT_NV21:
        return Layout::NV21;
    default:
        return Layout::None;
    }
}

// Width and height of one chroma plane of a picture of width x height (for
// NV12 and NV21, in sample pairs).
QSize ChromaSize(Layout layout, int width, int height) {
    // Odd sizes round up, so a 1919 x 1079 picture in 4:2:0 has 960 x 540 chroma.
    switch (layout) {
    case Layout::I444:
        return {width, height};
    case Layout::I422:
        return {(width + 1) / 2, height};
    default:
        return {(width + 1) / 2, (height + 1) / 2};
    }
}

bool IsSemiPlanar(Layout layout) {
    return layout == Layout::NV12 || layout == Layout::NV21;
}

} // namespace

PictureConverter::PictureConverter(Route route) : route_(route) {}

PictureConverter::~PictureConverter() {
    // sws_freeContext does nothing on null, so this also holds when swscale was never used.
    sws_freeContext(context_);
}

// True for the six formats that LayoutOf maps to a layout.
bool PictureConverter::HasLibyuvPath(int pixelFormat) {
    return LayoutOf(pixelFormat) != Layout::None;
}

QImage PictureConverter::Convert(const AVFrame* frame, QSize size) {
    // A null frame or one with no area gives a null image.
    if (!frame || frame->width <= 0 || frame->height <= 0) {
        return {};
    }
    if (size.isEmpty()) {
        size = QSize(frame->width, frame->height);
    }
    // A null image here means the allocation failed, and Convert then returns a null image.
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    // The swscale route scales as well as converts, so both branches end with a picture of the
    // requested size.
    const bool converted = route_ == Route::Fastest && HasLibyuvPath(frame->format)
                               ? ConvertWithLibyuv(frame, image)
                               : ConvertWithSwscale(frame, image);
    return converted ? image : QImage();
}

// The three target planes must be sized by ChromaSize for the planar layout at width x height;
// NV12 and NV21 input comes out as I420.
bool PictureConverter::ScalePlanes(const AVFrame* frame, int width, int height,
                                   std::uint8_t* const target[3], const int targetStride[3]) {
    const std::uint8_t* y = frame->data[0];
    const std::uint8_t* u = frame->data[1];
    const std::uint8_t* v = frame->data[2];
    int uStride = frame->linesize[1];
    int vStride = frame->linesize[2];
    const Layout layout = LayoutOf(frame->format);
    // libyuv's NV12 scaler has no box filter for the chroma pairs and shrinks
    // them poorly, so NV12 and NV21 are split into two planes and scaled as
    // 4:2:0.
    if (IsSemiPlanar(layout)) {
        const QSize pairs = ChromaSize(layout, frame->width, frame->height);
        const std::size_t bytes = static_cast<std::size_t>(pairs.width()) * pairs.height();
        // Kept as a member so that its allocation is reused from picture to picture.
        split_.resize(2 * bytes);
        std::uint8_t* first = split_.data();
        std::uint8_t* second = first + bytes;
        // SplitUVPlane writes the even bytes to first and the odd bytes to second; NV12 stores U
        // first and NV21 stores V first, which is why the next two lines swap them.
        libyuv::SplitUVPlane(u, uStride, first, pairs.width(), second, pairs.width(), pairs.width(),
                             pairs.height());
        u = layout == Layout::NV12 ? first : second;
        v = layout == Layout::NV12 ? second : first;
        uStride = pairs.width();
        vStride = pairs.width();
    }
    // A panel's picture rectangle is a row taller than the picture's own ratio
    // gives (1080p on a 960-wide panel: 960 x 541). Scaled to the ratio's
    // height, a half or three quarters of the source takes libyuv's paths for
    // those ratios instead of its general filter, at a fraction of the cost;
    // the last row is then repeated.
    const Layout planar = IsSemiPlanar(layout) ? Layout::I420 : layout;
    int scaledHeight = height;
    // Example: 1920 x 1080 into 960 x 541 gives 540 * 1920 = 960 * 1080 = 1036800, so 540 rows are
    // scaled and one row is copied. The 64-bit products cannot overflow for large sizes.
    if (height > 1 &&
        std::int64_t{height - 1} * frame->width == std::int64_t{width} * frame->height) {
        scaledHeight = height - 1;
    }
    int result = -1;
    switch (planar) {
    case Layout::I420:
        result =
            libyuv::I420Scale(y, frame->linesize[0], u, uStride, v, vStride, frame->width,
                              frame->height, target[0], targetStride[0], target[1], targetStride[1],
                              target[2], targetStride[2], width, scaledHeight, libyuv::kFilterBox);
        break;
    case Layout::I422:
        result =
            libyuv::I422Scale(y, frame->linesize[0], u, uStride, v, vStride, frame->width,
                              frame->height, target[0], targetStride[0], target[1], targetStride[1],
                              target[2], targetStride[2], width, scaledHeight, libyuv::kFilterBox);
        break;
    case Layout::I444:
        result =
            libyuv::I444Scale(y, frame->linesize[0], u, uStride, v, vStride, frame->width,
                              frame->height, target[0], targetStride[0], target[1], targetStride[1],
                              target[2], targetStride[2], width, scaledHeight, libyuv::kFilterBox);
        break;
    default:
        break;
    }
    // libyuv returns 0 on success; a layout without a case keeps -1 and fails.
    if (result != 0) {
        return false;
    }
    // Chroma heights are computed for both heights: in 4:2:0, 541 rows need 271 chroma rows but
    // 540 give 270, so one chroma row is repeated as well.
    if (scaledHeight != height) {
        const QSize chroma = ChromaSize(planar, width, height);
        const QSize scaledChroma = ChromaSize(planar, width, scaledHeight);
        const int rows[3] = {height, chroma.height(), chroma.height()};
        const int filled[3] = {scaledHeight, scaledChroma.height(), scaledChroma.height()};
        const int bytes[3] = {width, chroma.width(), chroma.width()};
        for (int p = 0; p < 3; ++p) {
            const std::uint8_t* last = target[p] + std::ptrdiff_t{filled[p] - 1} * targetStride[p];
            for (int row = filled[p]; row < rows[p]; ++row) {
                std::memcpy(target[p] + std::ptrdiff_t{row} * targetStride[p], last,
                            static_cast<std::size_t>(bytes[p]));
            }
        }
    }
    return true;
}

FramePtr PictureConverter::ScaledCopy(const AVFrame* frame, QSize size) {
    // Only libyuv layouts can be copied; anything else gives a null FramePtr.
    if (!frame || frame->width <= 0 || frame->height <= 0 || !HasLibyuvPath(frame->format)) {
        return {};
    }
    if (size.isEmpty()) {
        size = QSize(frame->width, frame->height);
    }
    FramePtr copy(av_frame_alloc());
    if (!copy) {
        return {};
    }
    const Layout layout = LayoutOf(frame->format);
    // NV12 and NV21 come out as planar 4:2:0; the range stays in color_range.
    copy->format = IsSemiPlanar(layout) ? AV_PIX_FMT_YUV420P : frame->format;
    copy->width = size.width();
    copy->height = size.height();
    // A buffer of 0 uses the default alignment; copying the properties keeps the timestamps and
    // colour tags, so the copy converts later with the same matrix and range.
    if (av_frame_get_buffer(copy.get(), 0) < 0 || av_frame_copy_props(copy.get(), frame) < 0) {
        return {};
    }
    if (IsSemiPlanar(layout) && IsFullRange(frame)) {
        copy->color_range = AVCOL_RANGE_JPEG;
    }
    std::uint8_t* const planes[3] = {copy->data[0], copy->data[1], copy->data[2]};
    const int strides[3] = {copy->linesize[0], copy->linesize[1], copy->linesize[2]};
    if (!ScalePlanes(frame, size.width(), size.height(), planes, strides)) {
        return {};
    }
    return copy;
}

bool PictureConverter::ConvertWithLibyuv(const AVFrame* frame, QImage& image) {
    const int width = image.width();
    const int height = image.height();
    const std::uint8_t* y = frame->data[0];
    const std::uint8_t* u = frame->data[1];
    const std::uint8_t* v = frame->data[2];
    int yStride = frame->linesize[0];
    int uStride = frame->linesize[1];
    int vStride = frame->linesize[2];

    Layout layout = LayoutOf(frame->format);
    // Scaling runs only when the image size differs from the frame; at native size the frame's
    // planes are converted directly.
    if (width != frame->width || height != frame->height) {
        // Scale the planes first: the conversion then runs once per target pixel.
        if (IsSemiPlanar(layout)) {
            // ScalePlanes outputs I420 for semi-planar input, so the conversion switch below must
            // use that layout.
            layout = Layout::I420;
        }
        const QSize chroma = ChromaSize(layout, width, height);
        const std::size_t lumaBytes = static_cast<std::size_t>(width) * height;
        const std::size_t chromaBytes = static_cast<std::size_t>(chroma.width()) * chroma.height();
        // Tightly packed planes: the strides are the plane widths, which matches the strides given
        // to ScalePlanes.
        scaled_.resize(lumaBytes + 2 * chromaBytes);
        std::uint8_t* const planes[3] = {scaled_.data(), scaled_.data() + lumaBytes,
                                         scaled_.data() + lumaBytes + chromaBytes};
        const int strides[3] = {width, chroma.width(), chroma.width()};
        if (!ScalePlanes(frame, width, height, planes, strides)) {
            return false;
        }
        y = planes[0];
        u = planes[1];
        v = planes[2];
        yStride = strides[0];
        uStride = strides[1];
        vStride = strides[2];
    }

    // The constants come from the original frame's tags, because scaling does not change the
    // matrix or range.
    const libyuv::YuvConstants* constants = LibyuvConstants(frame);
    std::uint8_t* out = image.bits();
    const int outStride = static_cast<int>(image.bytesPerLine());
    // libyuv's ARGB is a 32-bit 0xAARRGGBB word per pixel in native byte order,
    // as QImage::Format_RGB32 is, with alpha 255.
    int result = -1;
    // The NV12 and NV21 cases are reached only at native size, where u points at the interleaved
    // chroma plane.
    switch (layout) {
    case Layout::I420:
        result = libyuv::I420ToARGBMatrix(y, yStride, u, uStride, v, vStride, out, outStride,
                                          constants, width, height);
        break;
    case Layout::I422:
        result = libyuv::I422ToARGBMatrix(y, yStride, u, uStride, v, vStride, out, outStride,
                                          constants, width, height);
        break;
    case Layout::I444:
        result = libyuv::I444ToARGBMatrix(y, yStride, u, uStride, v, vStride, out, outStride,
                                          constants, width, height);
        break;
    case Layout::NV12:
        result = libyuv::NV12ToARGBMatrix(y, yStride, u, uStride, out, outStride, constants, width,
                                          height);
        break;
    case Layout::NV21:
        result = libyuv::NV21ToARGBMatrix(y, yStride, u, uStride, out, outStride, constants, width,
                                          height);
        break;
    case Layout::None:
        break;
    }
    return result == 0;
}

bool PictureConverter::ConvertWithSwscale(const AVFrame* frame, QImage& image) {
    // sws_getCachedContext keeps the context when every parameter matches and otherwise replaces
    // it. BGRA lays out B, G, R, A bytes, which a little-endian machine reads as Format_RGB32's
    // 0xAARRGGBB word.
    context_ = sws_getCachedContext(context_, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), image.width(),
                                    image.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr,
                                    nullptr, nullptr);
    if (!context_) {
        return false;
    }
    // The context keeps its colour settings while the sizes and formats stay
    // the same: set them only when the frame asks for others. RGB and grey
    // input have no matrix.
    const AVPixFmtDescriptor* description =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const bool yuv = description && description->nb_components >= 3 &&
                     (description->flags & AV_PIX_FMT_FLAG_RGB) == 0;
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceFull = 0;
    int targetFull = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    const int* wanted = sws_getCoefficients(SwscaleMatrix(frame));
    const int full = IsFullRange(frame) ? 1 : 0;
    // The details are rewritten only when the source range or the first four matrix coefficients
    // differ. The output table, output range, brightness, contrast and saturation are passed back
    // as read, so they keep their current values.
    if (yuv &&
        sws_getColorspaceDetails(context_, &inverse, &sourceFull, &table, &targetFull, &brightness,
                                 &contrast, &saturation) >= 0 &&
        (sourceFull != full || std::memcmp(inverse, wanted, 4 * sizeof(int)) != 0)) {
        sws_setColorspaceDetails(context_, wanted, full, table, targetFull, brightness, contrast,
                                 saturation);
    }
    std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // sws_scale returns the height of the output slice; the single slice covers all input rows, so
    // any positive value means the picture was written.
    return sws_scale(context_, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
}

} // namespace kv::engine
