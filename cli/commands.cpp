/*
 * Holds the table that each command file's static CommandRegistrar appends to, and dispatches one
 * command line against it. The table is a function-local static, so registrars in other files can
 * run during static initialisation without meeting an unconstructed vector. Run answers --help, -h
 * and --version first, then takes the first command whose name matches, checks its arguments and
 * runs it. The order of --help follows registration, which follows the static initialisation order
 * of the command files.
 */
#include "commands.h"

#include "kolvista_version.h"

namespace kv::cli {

namespace {

std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}

void PrintUsage(QTextStream& stream) {
    stream << "usage: kolvista-cli COMMAND ARGUMENTS...\n"
              "       kolvista-cli --help | --version\n"
              "commands:\n";
    for (const Command& c : Registry()) {
        stream << "  kolvista-cli " << c.name << " " << c.usage << "\n";
    }
    stream << "exit status: 0 done, 1 wrong arguments, 2 bad input or a failure, 3 cancelled "
              "(Ctrl-C), 4 check found something\n"
              "See kolvista-cli(1) for every command.\n";
}

} // namespace

CommandRegistrar::CommandRegistrar(const Command& command) {
    Registry().push_back(command);
}

const std::vector<Command>& Commands() {
    return Registry();
}

int Run(const QStringList& args, std::FILE* outFile, std::FILE* errFile) {
    // The streams wrap the given FILE pointers and flush when destroyed at return.
    QTextStream out(outFile);
    QTextStream err(errFile);
    // value(0) is empty when there are no arguments; that prints only the usage, without an
    // unknown-command line, and returns 1.
    const QString name = args.value(0);
    if (name == u"--help" || name == u"-h") {
        PrintUsage(out);
        return kExitOk;
    }
    if (name == u"--version") {
        out << "kolvista-cli " << kProgramVersion << "\n";
        return kExitOk;
    }
    const QStringList rest = args.mid(1);
    for (const Command& c : Registry()) {
        // The first match wins, so a duplicate name hides any later command.
        if (name == QLatin1String(c.name)) {
            if (!c.acceptsArguments(rest)) {
                err << "kolvista-cli: wrong arguments for " << name << "\n";
                PrintUsage(err);
                return kExitUsage;
            }
            return c.run(rest, out, err);
        }
    }
    if (!name.isEmpty()) {
        err << "kolvista-cli: unknown command " << name << "\n";
    }
    PrintUsage(err);
    return kExitUsage;
}

} // namespace kv::cli
