// The command-line and command-file runner.
#include "mainwindow/command_runner.h"

#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstdio>

namespace
{

const char* const kOpenKey = "-open";
// What the lines of a command file are, as the reports that name a wrong one say.
const char* const kCommandLines = "-load=<project>, -install=<fastening file> or -save=<output file>";

bool commandOfKey(const QString& key, zlCommandKey& command)
{
    if (key == QLatin1String("-load"))
        command = zlCOMMAND_LOAD;
    else if (key == QLatin1String("-install"))
        command = zlCOMMAND_INSTALL;
    else if (key == QLatin1String("-save"))
        command = zlCOMMAND_SAVE;
    else
        return false;
    return true;
}

// The run state shared by the argument loop and the line loops.
struct Run {
    zlCommandSink& sink;
    QString currentName;
    bool failed = false;
};

// A line that a command file may hold besides its commands: blank, or a comment starting with
// '#' or ';'.
bool blankOrComment(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    return text.isEmpty() || text.startsWith('#') || text.startsWith(';');
}

// The lines of a command file as they are taken: each up to and with its line feed, the last one
// also without.
QList<QByteArray> commandLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    int start = 0;
    while (start < text.size()) {
        const int end = text.indexOf('\n', start);
        const int next = end < 0 ? text.size() : end + 1;
        lines << text.mid(start, next - start);
        start = next;
    }
    return lines;
}

// Works through one command file; false when it cannot be read or is none: empty, or a file with
// words but no command line (a project file, a fastening file, any other text or bytes), whose
// lines would otherwise pass by silently. The file is read whole before any of its commands runs,
// as every text input is: a regular file only, its lines and size bounded.
bool runCommandFile(Run& run)
{
    const QString fileName = run.currentName;
    QByteArray text;
    QString why;
    if (fileName.isEmpty() || !zlReadTextInput(zlChosenOnCommandLine(fileName), &text, &why)) {
        run.sink.report(QStringLiteral("Cannot open command file ") + zlQuotedName(fileName) +
                        (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
        return false;
    }
    if (text.trimmed().isEmpty()) {
        run.sink.report(QStringLiteral("The command file %1 is empty (a command file holds lines %2)")
                            .arg(zlQuotedName(fileName), QLatin1String(kCommandLines)));
        return false;
    }
    const QList<QByteArray> lines = commandLines(text);
    bool commandSeen = false;
    bool otherSeen = false;
    for (const QByteArray& line : lines) {
        const QString key = QFile::decodeName(line).split(QLatin1Char('=')).at(0);
        if (key.startsWith(QLatin1Char('-')))
            commandSeen = true;
        else if (!blankOrComment(line))
            otherSeen = true;
    }
    if (otherSeen && !commandSeen) {
        run.sink.report(QStringLiteral("Not a command file: %1 (a command file holds lines %2)")
                            .arg(zlQuotedName(fileName), QLatin1String(kCommandLines)));
        return false;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList parts = QFile::decodeName(lines.at(i)).split(QLatin1Char('='));
        if (parts.size() == 2)
            run.currentName = parts.at(1).trimmed();
        const QString& key = parts.at(0);
        zlCommandKey command;
        if (commandOfKey(key, command)) {
            if (!run.sink.runCommand(command, zlChosenOnCommandLine(run.currentName)))
                run.failed = true;
        } else if (key.startsWith(QLatin1Char('-'))) {
            run.sink.report(QStringLiteral("Unknown command %1 at line %2 of %3")
                                .arg(zlQuotedName(key), QString::number(i + 1), zlQuotedName(fileName)));
            run.failed = true;
        } else if (!blankOrComment(lines.at(i))) {
            // A line of other words among the commands is damage or a slip, never passed over in
            // silence: the commands run, and the run fails naming the line.
            run.sink.report(QStringLiteral("Line %1 of %2 is no command (a command file holds lines %3)")
                                .arg(i + 1)
                                .arg(zlQuotedName(fileName), QLatin1String(kCommandLines)));
            run.failed = true;
        }
    }
    return true;
}

} // namespace

void zlCommandSink::report(const QString& text)
{
    zlProgramLog().writeLine(text);
    // Shown as data: what a command file or an argument holds never reaches the terminal as a command.
    std::fprintf(stderr, "%s\n", zlEscapedControls(text, zlLINE_ENDS_KEPT).toLocal8Bit().constData());
}

int zlRunCommandLine(const QStringList& arguments, zlCommandSink& sink)
{
    Run run{sink, QString(), false};
    // An argument that only names a file is used by the next "-open"; -1 when none waits.
    int namingArgument = -1;
    auto ignored = [&](int i) {
        sink.report(QStringLiteral("Argument %1 (%2) ignored: the program runs command files, given as "
                                   "-open=<command file>, whose lines are %3")
                        .arg(i + 1)
                        .arg(zlQuotedName(arguments.at(i)), QLatin1String(kCommandLines)));
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QStringList parts = arguments.at(i).split(QLatin1Char('='));
        const QString& key = parts.at(0);
        const bool names = parts.size() == 2;
        if (names)
            run.currentName = parts.at(1);
        if (key == QLatin1String(kOpenKey)) {
            // An "-open" with a name of its own passes over the one an earlier argument gave.
            if (names && namingArgument >= 0)
                ignored(namingArgument);
            namingArgument = -1;
            if (!runCommandFile(run))
                return zlRUN_NO_COMMAND_FILE;
        } else if (key.startsWith(QLatin1Char('-'))) {
            if (names && namingArgument >= 0)
                ignored(namingArgument);
            namingArgument = -1;
            sink.report(QStringLiteral("Unknown command %1 in argument %2")
                            .arg(zlQuotedName(key), QString::number(i + 1)));
            run.failed = true;
        } else if (names) {
            if (namingArgument >= 0)
                ignored(namingArgument);
            namingArgument = i;
        } else {
            ignored(i);
        }
    }
    if (namingArgument >= 0)
        ignored(namingArgument);
    return run.failed ? zlRUN_COMMAND_FAILED : zlRUN_OK;
}
