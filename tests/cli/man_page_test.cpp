// kolvista-cli(1) against the program: every command of the command table
// has its section in the manual page, with every option its usage names, no
// section describes a command that does not exist, and the exit statuses are
// the program's.

#include "cli_runner.h"
#include "commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

namespace kv::cli {
namespace {

// The page as a reader sees it: "\-" is "-", font changes and quotes gone.
QString Plain(QString line) {
    // "\-" becomes "-" first and font escapes such as \fB, \fI, \fR and \fP are dropped, so
    // "\fB\-\-at\fR" reads "--at". The "\(dq" escape becomes a double quote.
    line.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    line.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
    line.replace(QStringLiteral("\\(dq"), QStringLiteral("\""));
    return line;
}

struct ManPage {
    // Keyed by the first word of the .SS heading; the text starts with the whole heading line,
    // then every line up to the next heading.
    std::map<QString, QString> commands; // name -> its section's text
    QSet<int> exitStatuses;
    QString options; // the OPTIONS section
};

// The page in the source tree: man/kolvista-cli.1 beside tests/.
QString ManPagePath() {
    // Resolves two directories up from this source file's directory, as the compiler names it,
    // into man/.
    return QFileInfo(QStringLiteral(__FILE__))
        .absoluteDir()
        .filePath(QStringLiteral("../../man/kolvista-cli.1"));
}

ManPage ReadManPage() {
    QFile file(ManPagePath());
    // A failed open is recorded as a test failure and the page comes back empty, so every command
    // is then reported as lacking its section.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ManPagePath().toStdString();
    ManPage page;
    QString section;
    QString command;
    bool statusNext = false;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = Plain(raw);
        // A .SH line starts a new section: its quotes are removed, so .SH "EXIT STATUS" gives EXIT
        // STATUS, and the current command is cleared so that later sections are not added to it.
        if (line.startsWith(QStringLiteral(".SH "))) {
            section = line.mid(4).remove(u'"').trimmed();
            command.clear();
            continue;
        }
        if (section == u"COMMANDS" && line.startsWith(QStringLiteral(".SS "))) {
            const QString heading = line.mid(4).remove(u'"').trimmed();
            // The command name is the heading's first word: "export-clip SOURCE …" gives
            // export-clip.
            command = heading.section(u' ', 0, 0);
            EXPECT_EQ(page.commands.count(command), 0u)
                << "two sections for " << command.toStdString();
            page.commands[command] = heading + u'\n';
            continue;
        }
        if (!command.isEmpty()) {
            page.commands[command] += line + u'\n';
        }
        if (section == u"OPTIONS") {
            page.options += line + u'\n';
        }
        // An exit status is a ".B n" line directly after ".TP". statusNext is rewritten on every
        // line of the section, so only the line right after .TP is read. A number that fails to
        // parse is recorded as 0, along with a test failure.
        if (section == u"EXIT STATUS") {
            if (statusNext && line.startsWith(QStringLiteral(".B "))) {
                bool ok = false;
                const int status = line.mid(3).trimmed().toInt(&ok);
                EXPECT_TRUE(ok) << raw.toStdString();
                page.exitStatuses.insert(status);
            }
            statusNext = line == u".TP";
        }
    }
    return page;
}

QSet<QString> OptionsOf(const QString& text) {
    QSet<QString> options;
    // Matches lowercase options such as "--after" in "--after=3". The lookbehind rejects matches
    // that start after a letter, a digit, "_" or "-", so "---x" and "a--b" yield nothing.
    static const QRegularExpression option(QStringLiteral(R"((?<![\w-])--[a-z][a-z-]*)"));
    for (const QRegularExpressionMatch& m : option.globalMatch(text)) {
        options.insert(m.captured());
    }
    return options;
}

TEST(ManPage, EveryCommandAndEachOfItsOptionsIsDescribed) {
    const ManPage page = ReadManPage();
    // An empty command table would make every check below pass without testing anything.
    ASSERT_FALSE(Commands().empty());
    QSet<QString> registered;
    for (const Command& c : Commands()) {
        const QString name = QString::fromLatin1(c.name);
        registered.insert(name);
        const auto section = page.commands.find(name);
        if (section == page.commands.end()) {
            ADD_FAILURE() << "kolvista-cli(1) has no section for the command " << c.name;
            continue;
        }
        for (const QString& option : OptionsOf(QString::fromUtf8(c.usage))) {
            EXPECT_TRUE(OptionsOf(section->second).contains(option))
                << "kolvista-cli(1) does not describe " << option.toStdString() << " of " << c.name;
        }
    }
    // The check also runs the other way, so that the page describes no command the program lacks.
    for (const auto& [name, text] : page.commands) {
        EXPECT_TRUE(registered.contains(name))
            << "kolvista-cli(1) describes " << name.toStdString() << ", which is no command";
    }
}

TEST(ManPage, ProgramOptionsAndExitStatusesAreThePrograms) {
    const ManPage page = ReadManPage();
    EXPECT_EQ(page.exitStatuses,
              (QSet<int>{kExitOk, kExitUsage, kExitBadInput, kExitCancelled, kExitFindings}));
    for (const char* option : {"--help", "--version"}) {
        EXPECT_TRUE(OptionsOf(page.options).contains(QString::fromLatin1(option))) << option;
        const Result r = RunCli({QString::fromLatin1(option)});
        EXPECT_EQ(r.code, kExitOk) << option;
        EXPECT_FALSE(r.out.isEmpty()) << option;
        EXPECT_TRUE(r.err.isEmpty()) << option << ": " << r.err.toStdString();
    }
    // --help lists every command the man page describes, and names the page.
    const Result help = RunCli({QStringLiteral("--help")});
    for (const auto& [name, text] : page.commands) {
        // The space after the name requires each command to be followed by more text on its usage
        // line, so one name that only begins another does not count as listed.
        EXPECT_TRUE(help.out.contains(QStringLiteral("kolvista-cli ") + name + u' '))
            << name.toStdString();
    }
    EXPECT_TRUE(help.out.contains(QStringLiteral("kolvista-cli(1)")));
}

} // namespace
} // namespace kv::cli
