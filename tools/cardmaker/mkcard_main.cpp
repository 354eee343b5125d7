// kolvista-mkcard: writes a complete demo recorder card into a folder.

#include "cardmaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {

using kv::cardmaker::CardOptions;

// Exit status for any problem found before writing starts: an unknown option, a missing or
// unparsable value, no --out, or options that CheckCardOptions refuses.
constexpr int kBadArguments = 2;
// Exit status when WriteCard fails after the options were accepted. It differs from kBadArguments,
// so the status alone tells which of the two stages failed.
constexpr int kWriteFailed = 1;

// Printed to stdout by --help or -h. main returns 0 right after printing it, before any other
// argument is read.
const char kUsage[] =
    "Usage: kolvista-mkcard --out DIR [options]\n"
    "Writes a recorder SD card (Normal/Front, Normal/Rear, Parking/Front, Parking/Rear,\n"
    "DRFormatConfig.dfc) with demo recordings into DIR. Without --tiny it is the demo\n"
    "card: 20 recordings of every kind and a last drive that ends badly (see --damaged).\n"
    "\n"
    "  --out DIR        folder to write the card into (created when missing; files of\n"
    "                   the same names are replaced, other files are left alone)\n"
    "  --front WxH      front camera picture size (default 1280x720)\n"
    "  --rear WxH       rear camera picture size (default 640x360)\n"
    "  --fps RATE       frame rate of normal recordings: 30, 30000/1001, 29.97, 29.1, ...\n"
    "                   (default 30; time-lapse recordings are always 15 fps)\n"
    "  --seconds N      length of each recording in seconds (default 10)\n"
    "  --count N        number of regular recordings (default 20)\n"
    "  --damaged        add a power-loss, a cut, a too-short and a rear-less recording\n"
    "                   (the demo card has them; with --tiny only when asked)\n"
    "  --no-damaged     leave them out of the demo card\n"
    "  --tiny           160x96 pictures and 3 s recordings, for test fixtures\n"
    "  --jobs N         parallel encoders (default: one per processor)\n"
    "  --crf N          H.264 quality, 0-51 (default 23; 16 with --tiny)\n"
    "  --grain N        noise of +-N luma steps on the background, 0-100 (default 0),\n"
    "                   for recordings as costly to decode as real ones\n"
    "  --kbps N         constant bitrate in kbit/s instead of --crf (default 0 = crf)\n"
    "  --help           show this text\n";

// Every message gets the program-name prefix and goes to stderr. stdout is left for the usage text
// and the one summary line.
void PrintError(const QString& message) {
    std::fprintf(stderr, "kolvista-mkcard: %s\n", qPrintable(message));
}

// Accepts only digits, 'x' or 'X', and digits, at most five digits on each side, so "1280x720"
// gives 1280 and 720. Text such as "1280 x 720" or "-1x2" is refused and leaves both outputs
// untouched. Values such as "0x0" or odd sizes pass here and are left to CheckCardOptions.
bool ParseSize(const QString& text, int* width, int* height) {
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,5})[xX]([0-9]{1,5})$"));
    const auto m = shape.match(text);
    if (!m.hasMatch()) {
        return false;
    }
    *width = m.captured(1).toInt();
    *height = m.captured(2).toInt();
    // Reached only after both outputs were written.
    return true;
}

// "30", "30000/1001", or a decimal such as "29.97" or "29.1".
bool ParseRate(const QString& text, std::uint32_t* rate, std::uint32_t* scale) {
    // The three accepted shapes are tried in this order. A text matches at most one of them,
    // because only the fraction has '/' and only the decimal has '.'.
    static const QRegularExpression fraction(QStringLiteral("^([0-9]{1,10})/([0-9]{1,10})$"));
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,4}$"));
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,4}\\.[0-9]{1,6}$"));
    if (const auto m = fraction.match(text); m.hasMatch()) {
        bool okRate = false;
        bool okScale = false;
        const qulonglong r = m.captured(1).toULongLong(&okRate);
        const qulonglong s = m.captured(2).toULongLong(&okScale);
        // The 1e9 cap keeps both parts within std::uint32_t. A ten-digit number can reach about
        // 1e10, which would be cut down by the casts below. Zero in either part is refused.
        if (!okRate || !okScale || r == 0 || s == 0 || r > 1000000000ull || s > 1000000000ull) {
            return false;
        }
        *rate = static_cast<std::uint32_t>(r);
        *scale = static_cast<std::uint32_t>(s);
        return true;
    }
    // At most four digits, so toUInt cannot overflow. "0" is refused through the return value,
    // although rate and scale have already been written by then.
    if (whole.match(text).hasMatch()) {
        *rate = text.toUInt();
        *scale = 1;
        return *rate > 0;
    }
    if (decimal.match(text).hasMatch()) {
        // The pattern rules out a sign, so fps is below 10000. The check below only refuses texts
        // such as "0.0".
        const double fps = text.toDouble();
        if (fps <= 0.0) {
            return false;
        }
        // The NTSC-style rates are exact fractions.
        for (const std::uint32_t base : {24000u, 30000u, 60000u}) {
            // A rate within 0.006 of an NTSC-style fraction becomes that exact fraction. For
            // example, "29.97" lies 0.00003 from 30000/1001 (29.97003), so it gives rate 30000 and
            // scale 1001.
            if (std::fabs(fps - base / 1001.0) < 0.006) {
                *rate = base;
                *scale = 1001;
                return true;
            }
        }
        *rate = 1000000;
        *scale = static_cast<std::uint32_t>(std::llround(1e6 / fps));
        // Any other decimal is approximated with a fixed rate of 1000000. "29.1" gives scale
        // llround(34364.26) = 34364, which is about 29.1002 fps.
        return *scale > 0;
    }
    // Anything else is refused, such as "30fps", "1e3", "-30" or a fraction with a space.
    return false;
}

// A text that is not an int, or that lies outside the int range, gives false. No range check is
// made here. main adds one only for --jobs.
bool ParseInt(const QString& text, int* value) {
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

} // namespace

// Argument handling runs in two passes, then the options are checked, the card is written, and one
// summary line is printed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    // The first pass handles --help at once, wherever it appears. It also finds --tiny before the
    // second pass, because --tiny picks the base options that every other option then overrides.
    // So "--crf 20 --tiny" still keeps crf 20.
    bool tiny = false;
    for (const QString& a : args) {
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == QStringLiteral("--tiny")) {
            tiny = true;
        }
    }

    CardOptions options =
        tiny ? kv::cardmaker::TinyCardOptions() : kv::cardmaker::DemoCardOptions();
    QString out;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // When both flags are given, the last one wins.
        if (a == QStringLiteral("--damaged") || a == QStringLiteral("--no-damaged")) {
            options.damaged = a == QStringLiteral("--damaged");
            continue;
        }
        // Already handled by the first pass.
        if (a == QStringLiteral("--tiny")) {
            continue;
        }
        // Options that take the next argument as their value.
        static const QStringList withValue = {
            QStringLiteral("--out"),  QStringLiteral("--front"),   QStringLiteral("--rear"),
            QStringLiteral("--fps"),  QStringLiteral("--seconds"), QStringLiteral("--count"),
            QStringLiteral("--jobs"), QStringLiteral("--crf"),     QStringLiteral("--grain"),
            QStringLiteral("--kbps")};
        if (!withValue.contains(a)) {
            PrintError(QStringLiteral("unknown option \"%1\" (see --help)").arg(a));
            return kBadArguments;
        }
        if (i + 1 >= args.size()) {
            PrintError(QStringLiteral("%1 needs a value").arg(a));
            return kBadArguments;
        }
        // The pre-increment consumes the value, so the loop never reads it as an option.
        const QString value = args[++i];
        bool ok = true;
        if (a == QStringLiteral("--out")) {
            // A repeated option overwrites the earlier value. An empty --out is reported as a bad
            // value.
            out = value;
            ok = !value.isEmpty();
        } else if (a == QStringLiteral("--front")) {
            ok = ParseSize(value, &options.frontWidth, &options.frontHeight);
        } else if (a == QStringLiteral("--rear")) {
            ok = ParseSize(value, &options.rearWidth, &options.rearHeight);
        } else if (a == QStringLiteral("--fps")) {
            ok = ParseRate(value, &options.rate, &options.scale);
        } else if (a == QStringLiteral("--seconds")) {
            // Any double is taken here, including negative ones. CheckCardOptions decides whether
            // the length is usable.
            options.seconds = value.toDouble(&ok);
        } else if (a == QStringLiteral("--count")) {
            ok = ParseInt(value, &options.count);
        } else if (a == QStringLiteral("--jobs")) {
            // Negative job counts are refused here, because 0 already means one encoder per
            // hardware thread.
            ok = ParseInt(value, &options.jobs) && options.jobs >= 0;
        } else if (a == QStringLiteral("--crf")) {
            ok = ParseInt(value, &options.crf);
        } else if (a == QStringLiteral("--grain")) {
            ok = ParseInt(value, &options.grain);
        } else if (a == QStringLiteral("--kbps")) {
            ok = ParseInt(value, &options.bitrateKbps);
        }
        if (!ok) {
            PrintError(QStringLiteral("bad value \"%1\" for %2 (see --help)").arg(value, a));
            return kBadArguments;
        }
    }
    // Checked after the loop, so --out may appear anywhere on the command line.
    if (out.isEmpty()) {
        PrintError(QStringLiteral("--out DIR is required (see --help)"));
        return kBadArguments;
    }

    QString error;
    // Checked before anything is written, so bad options give status 2 and leave the folder
    // untouched.
    if (!kv::cardmaker::CheckCardOptions(options, &error)) {
        PrintError(error);
        return kBadArguments;
    }
    // Timing starts after the checks, so the reported seconds cover only WriteCard.
    QElapsedTimer timer;
    timer.start();
    if (!kv::cardmaker::WriteCard(options, out, &error)) {
        PrintError(error);
        return kWriteFailed;
    }
    // The plan is rebuilt from the same options to count what was written. Each recording has one
    // file, or two with its rear file. For example, the demo plan has 24 recordings and one of
    // them lacks its rear file, which gives 47 files.
    const auto plan = kv::cardmaker::PlanCard(options);
    int files = 0;
    for (const auto& r : plan) {
        files += r.hasRear ? 2 : 1;
    }
    std::printf("kolvista-mkcard: wrote %zu recording%s (%d file%s) to %s in %.1f s\n", plan.size(),
                plan.size() == 1 ? "" : "s", files, files == 1 ? "" : "s",
                qPrintable(QDir::toNativeSeparators(QDir(out).absolutePath())),
                static_cast<double>(timer.elapsed()) / 1000.0);
    return 0;
}
