/*
 * Builds an EXIF block with libexif and splices it into a JPEG. ExifPayload starts from libexif's
 * default entries and adds text, rational and byte entries through AddEntry, which hands a zeroed
 * buffer of the format's size times the count to the IFD for the helpers to fill. The saved block
 * is copied into a QByteArray, and WithExif inserts it as an APP1 segment right after the JPEG's
 * start marker.
 */
#include "still_exif.h"

#include "track_export.h"

#include <QDateTime>
#include <QTimeZone>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kv::engine {

namespace {

// ExifPayload sets the block to this same order before adding entries, so the rationals
// AddRationals writes match the order the block declares.
constexpr ExifByteOrder kOrder = EXIF_BYTE_ORDER_INTEL;

// Lets unique_ptr release the ExifData through libexif's reference count on every return path.
struct DataDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// A new entry of components values of format in the IFD (its bytes zeroed).
unsigned char* AddEntry(ExifData* data, ExifIfd ifd, int tag, ExifFormat format,
                        unsigned long components) {
    ExifMem* mem = exif_mem_new_default();
    ExifEntry* entry = exif_entry_new_mem(mem);
    // Three rationals of eight bytes each, for example, need 24 bytes.
    const unsigned int size = exif_format_get_size(format) * static_cast<unsigned int>(components);
    auto* bytes = static_cast<unsigned char*>(exif_mem_alloc(mem, size));
    // When either allocation fails, everything made so far is released and callers skip filling
    // the entry.
    if (!entry || !bytes) {
        exif_mem_free(mem, bytes);
        exif_entry_unref(entry);
        exif_mem_unref(mem);
        return nullptr;
    }
    std::memset(bytes, 0, size);
    entry->tag = static_cast<ExifTag>(tag);
    entry->format = format;
    entry->components = components;
    entry->data = bytes;
    entry->size = size;
    exif_content_add_entry(data->ifd[ifd], entry);
    // The IFD holds its own reference to the entry, so the bytes returned stay alive inside it
    // after this reference is dropped.
    exif_entry_unref(entry);
    exif_mem_unref(mem);
    return bytes;
}

void AddText(ExifData* data, ExifIfd ifd, int tag, const QByteArray& text) {
    // An ASCII entry counts its terminating zero as a component, so "K" is stored as two bytes.
    const QByteArray terminated = text + '\0';
    if (unsigned char* bytes = AddEntry(data, ifd, tag, EXIF_FORMAT_ASCII,
                                        static_cast<unsigned long>(terminated.size()))) {
        std::memcpy(bytes, terminated.constData(), static_cast<std::size_t>(terminated.size()));
    }
}

void AddRationals(ExifData* data, ExifIfd ifd, int tag,
                  std::initializer_list<ExifRational> values) {
    if (unsigned char* bytes = AddEntry(data, ifd, tag, EXIF_FORMAT_RATIONAL,
                                        static_cast<unsigned long>(values.size()))) {
        for (const ExifRational& value : values) {
            exif_set_rational(bytes, kOrder, value);
            // Each rational takes eight bytes, numerator then denominator, so the pointer moves
            // one rational at a time.
            bytes += exif_format_get_size(EXIF_FORMAT_RATIONAL);
        }
    }
}

// Degrees, minutes and seconds (to a ten-thousandth of a second) of |degrees|.
void AddCoordinate(ExifData* data, int refTag, int tag, double degrees, char positive,
                   char negative) {
    // The reference letter carries the sign, and the stored degrees, minutes and seconds are of
    // the absolute value.
    AddText(data, EXIF_IFD_GPS, refTag, QByteArray(1, degrees < 0 ? negative : positive));
    const auto tenThousandths =
        static_cast<std::uint64_t>(std::llround(std::fabs(degrees) * 3600.0 * 10000.0));
    const auto whole = static_cast<ExifLong>(tenThousandths / (3600ULL * 10000ULL));
    const auto minutes = static_cast<ExifLong>(tenThousandths / (60ULL * 10000ULL) % 60ULL);
    const auto seconds = static_cast<ExifLong>(tenThousandths % (60ULL * 10000ULL));
    AddRationals(data, EXIF_IFD_GPS, tag, {{whole, 1}, {minutes, 1}, {seconds, 10000}});
}

QByteArray ClockText(const CalendarTime& t) {
    // Zero-padded as "YYYY:MM:DD HH:MM:SS", the layout DateTimeOriginal uses.
    return QStringLiteral("%1:%2:%3 %4:%5:%6")
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

} // namespace

QByteArray ExifPayload(const StillMoment& moment) {
    std::unique_ptr<ExifData, DataDeleter> data(exif_data_new());
    if (!data) {
        return {};
    }
    exif_data_set_byte_order(data.get(), kOrder);
    exif_data_set_data_type(data.get(), EXIF_DATA_TYPE_COMPRESSED);
    exif_data_fix(data.get()); // the entries every EXIF block has

    if (!moment.description.isEmpty()) {
        AddText(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, moment.description.toUtf8());
    }
    AddText(data.get(), EXIF_IFD_0, EXIF_TAG_SOFTWARE, QByteArrayLiteral("Kolvista"));
    // Without a recorder time, neither the offset nor the subseconds are written.
    if (moment.time) {
        const CalendarTime& t = *moment.time;
        AddText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, ClockText(t));
        AddText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL,
                UtcOffsetText(moment.utcOffsetSeconds).toLatin1());
        AddText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_SUB_SEC_TIME_ORIGINAL,
                QByteArray::number(t.millisecond).rightJustified(3, '0'));
    }
    if (moment.hasFix) {
        if (unsigned char* version =
                AddEntry(data.get(), EXIF_IFD_GPS, EXIF_TAG_GPS_VERSION_ID, EXIF_FORMAT_BYTE, 4)) {
            const unsigned char v[4] = {2, 3, 0, 0};
            std::memcpy(version, v, 4);
        }
        AddCoordinate(data.get(), EXIF_TAG_GPS_LATITUDE_REF, EXIF_TAG_GPS_LATITUDE, moment.latitude,
                      'N', 'S');
        AddCoordinate(data.get(), EXIF_TAG_GPS_LONGITUDE_REF, EXIF_TAG_GPS_LONGITUDE,
                      moment.longitude, 'E', 'W');
        // Speed is stored in hundredths: 42.37 km/h becomes 4237/100, with "K" marking kilometres
        // per hour.
        if (moment.speedKmh) {
            AddText(data.get(), EXIF_IFD_GPS, EXIF_TAG_GPS_SPEED_REF, QByteArrayLiteral("K"));
            AddRationals(data.get(), EXIF_IFD_GPS, EXIF_TAG_GPS_SPEED,
                         {{static_cast<ExifLong>(std::llround(*moment.speedKmh * 100.0)), 100}});
        }
        if (moment.fixTime) {
            // The fix's time in UTC: the recorder's clock less its offset.
            const CalendarTime& t = *moment.fixTime;
            // A fixed-offset zone turns the recorder's clock into UTC: 01:00 at an offset of 7200
            // seconds gives 23:00 on the previous day.
            const QDateTime utc = QDateTime(QDate(t.year, t.month, t.day),
                                            QTime(t.hour, t.minute, t.second, t.millisecond),
                                            QTimeZone(moment.utcOffsetSeconds))
                                      .toUTC();
            // An impossible calendar date gives an invalid QDateTime, and then neither the GPS
            // time nor its date is written.
            if (utc.isValid()) {
                const QTime time = utc.time();
                AddRationals(data.get(), EXIF_IFD_GPS, EXIF_TAG_GPS_TIME_STAMP,
                             {{static_cast<ExifLong>(time.hour()), 1},
                              {static_cast<ExifLong>(time.minute()), 1},
                              {static_cast<ExifLong>(time.second() * 1000 + time.msec()), 1000}});
                AddText(data.get(), EXIF_IFD_GPS, EXIF_TAG_GPS_DATE_STAMP,
                        utc.date().toString(QStringLiteral("yyyy:MM:dd")).toLatin1());
            }
        }
    }

    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data.get(), &bytes, &size);
    // A block that cannot be saved yields an empty payload, which WithExif treats as nothing to
    // insert.
    if (!bytes) {
        return {};
    }
    QByteArray payload(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    std::free(bytes);
    return payload;
}

QByteArray WithExif(const QByteArray& jpeg, const QByteArray& payload) {
    // The segment's length field is 16 bits and counts its own two bytes, leaving at most 65533
    // bytes of payload.
    constexpr qsizetype kLongestSegment = 0xFFFF - 2;
    // Anything shorter than four bytes or not starting with the FF D8 start marker is returned
    // unchanged.
    if (payload.isEmpty() || payload.size() > kLongestSegment || jpeg.size() < 4 ||
        static_cast<unsigned char>(jpeg[0]) != 0xFF ||
        static_cast<unsigned char>(jpeg[1]) != 0xD8) {
        return jpeg;
    }
    // The length covers the payload and its two length bytes but not the FF E1 marker, written
    // high byte first: a 1000-byte payload gives 1002, written as 03 EA.
    const qsizetype length = payload.size() + 2;
    QByteArray out;
    out.reserve(jpeg.size() + length + 2);
    out.append(jpeg.constData(), 2);
    out.append(static_cast<char>(0xFF));
    out.append(static_cast<char>(0xE1));
    out.append(static_cast<char>((length >> 8) & 0xFF));
    out.append(static_cast<char>(length & 0xFF));
    out.append(payload);
    // Everything after the start marker follows unchanged, so any segments the JPEG already had
    // come after the new one.
    out.append(jpeg.constData() + 2, jpeg.size() - 2);
    return out;
}

} // namespace kv::engine
