/*
 * Makes a clip's stills without a player. DecodeRecordingFrame opens the file, decodes one exact
 * frame and converts it to a QImage. StillJpeg encodes that image and adds the moment's EXIF
 * block. MomentOfRecordingFrame reads the front file's telemetry to describe the frame. Each
 * function opens its own source, decoder or reader.
 */
#include "clip_stills.h"

#include "frame_seek.h"
#include "picture_converter.h"
#include "recording_source.h"
#include "still_exif.h"
#include "telemetry_reader.h"
#include "video_decoder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QIODevice>
#include <QImageWriter>

namespace kv::engine {

QImage DecodeRecordingFrame(const QString& path, std::int64_t frame, QString& error) {
    RecordingSource source;
    if (!source.Open(path, &error)) {
        return {};
    }
    VideoDecoder decoder;
    // One decoder thread, so no frame-threading delay lies between a chunk going in and its
    // picture coming out.
    if (!decoder.Open(1, &error)) {
        return {};
    }
    DecodedPicture picture;
    if (!DecodeExactFrame(source, decoder, frame, picture)) {
        error = QStringLiteral("frame %1 of %2 cannot be decoded")
                    .arg(frame)
                    .arg(QFileInfo(path).fileName());
        return {};
    }
    PictureConverter converter;
    QImage image = converter.Convert(picture.frame.get());
    // error is set, and the null image is still what is returned.
    if (image.isNull()) {
        error = QStringLiteral("frame %1 of %2 cannot be converted")
                    .arg(frame)
                    .arg(QFileInfo(path).fileName());
    }
    return image;
}

QByteArray StillJpeg(const QImage& image, const StillMoment& moment) {
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QImageWriter writer(&jpeg, "jpg");
    writer.setQuality(90);
    // A failed encode gives an empty array, which StillJpeg's callers take as no still.
    if (!writer.write(image)) {
        return {};
    }
    return WithExif(jpeg.data(), ExifPayload(moment));
}

StillMoment MomentOfRecordingFrame(const QString& frontPath, std::int64_t frame,
                                   const QString& describedName, int utcOffsetSeconds) {
    RecordingSource source;
    TelemetryReader reader;
    // On any failure MomentOfFrame is still called with the reader as it stands, so a description
    // still comes back.
    if (!source.Open(frontPath) || !reader.Init() || !reader.Open(frontPath)) {
        return MomentOfFrame(reader, frame, describedName, utcOffsetSeconds);
    }
    // The index is built from the source's frame count with the source's frame duration, both set
    // before MomentOfFrame reads the reader.
    reader.frameDurationMs = source.frameDurationMs();
    reader.BuildFrameIndex(source.frameCount());
    StillMoment moment = MomentOfFrame(reader, frame, describedName, utcOffsetSeconds);
    // The moment is taken out before the reader is destroyed; this is done only on the path where
    // the reader was opened.
    reader.Destroy();
    return moment;
}

} // namespace kv::engine
