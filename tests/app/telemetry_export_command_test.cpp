// The video menu's telemetry export over real recordings: each format of the
// recording on show and of its group, the zone chosen, the completion notice
// naming what was written, and the ways it ends without writing.

#include "file_command_fixture.h"

#include "track_export.h"

#include <QFile>

namespace kv::app::test {
namespace {

using Message = ScriptedMessageSink::Message;

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Base(int i) {
    return QFileInfo(RecordingNames()[i]).completeBaseName();
}

class TelemetryExportTest : public FileCommandsTest {};

TEST_F(TelemetryExportTest, EachFormatOfTheRecordingOrTheGroupLandsUnderItsNameAndIsNamedWhenDone) {
    struct Case {
        TelemetryFormat format;
        bool group;
        std::optional<int> offset;
        QStringList names;    // files expected in the output folder
        const char* contains; // a text every file holds
    };
    const Case cases[] = {
        {TelemetryFormat::Gpx, false, 9 * 3600, {Base(1) + ".gpx"}, "<trkpt"},
        {TelemetryFormat::Kml,
         true,
         std::nullopt,
         {Base(0) + '_' + Base(2) + ".kml"},
         "<LineString"},
        {TelemetryFormat::Csv, true, -5 * 3600, {Base(0) + '_' + Base(2) + ".csv"}, "\r\n"},
        {TelemetryFormat::Srt,
         true,
         std::nullopt,
         {Base(0) + ".srt", Base(1) + ".srt", Base(2) + ".srt"},
         " --> "},
        {TelemetryFormat::Srt, false, std::nullopt, {Base(1) + ".srt"}, " --> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(u' ').toStdString());
        ASSERT_TRUE(QDir(out_).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(out_));
        messages.messages.clear();
        ShowRecording(1, 10);
        const int closed = LastCall(0, QStringLiteral("Close"));
        telemetryChoice_ = TelemetryExportChoice{c.format, c.group, c.offset};
        ChooseFolder(out_);
        const int endedBefore = ended_;
        commands_->ExportTelemetryCommand();
        ASSERT_TRUE(RunUntilEnded(endedBefore + 1));
        EXPECT_EQ(Files(out_), c.names);
        QStringList written;
        for (const QString& name : c.names) {
            EXPECT_TRUE(ReadFile(QDir(out_).filePath(name)).contains(c.contains))
                << name.toStdString();
            written << QDir::toNativeSeparators(QDir(out_).filePath(name));
        }
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text,
                  QStringLiteral("完了しました。\n") + written.join(u'\n'));
        EXPECT_EQ(Setting(u"TELEMETRY_FOLDER"), out_);
        // Playback was not interrupted: nothing closed the engines.
        EXPECT_EQ(LastCall(0, QStringLiteral("Close")), closed);
        if (c.offset && c.format == TelemetryFormat::Gpx) {
            EXPECT_TRUE(ReadFile(QDir(out_).filePath(c.names[0])).contains("+09:00"));
        }
    }
}

TEST_F(TelemetryExportTest, NothingIsWrittenWhenCancelledOrAnExistingFileIsKept) {
    ShowRecording(0, 0);
    const QString gpx = QDir(out_).filePath(Base(0) + ".gpx");

    // The choices dialog cancelled: no folder is asked for.
    telemetryChoice_.reset();
    commands_->ExportTelemetryCommand();
    EXPECT_TRUE(pickTitles_.isEmpty());

    // The folder dialog cancelled.
    telemetryChoice_ = TelemetryExportChoice{TelemetryFormat::Gpx, false, std::nullopt};
    commands_->ExportTelemetryCommand();
    EXPECT_TRUE(Files(out_).isEmpty());

    // An existing file kept when the answer is no.
    ASSERT_TRUE(QFile(gpx).open(QIODevice::WriteOnly));
    messages.answers = {2};
    ChooseFolder(out_);
    commands_->ExportTelemetryCommand();
    EXPECT_EQ(ReadFile(gpx), QByteArray());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.endsWith(Base(0) + ".gpx"));
    ASSERT_TRUE(QFile::remove(gpx));
}

} // namespace
} // namespace kv::app::test
