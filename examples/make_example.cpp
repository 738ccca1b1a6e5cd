// Command line front of the example project writer: make_example <folder> <n> [options].
#include "examples/example_project.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>

// Turns the command line into zlExampleOptions, has zlWriteExampleProject write the project and
// prints the path of the project file. The exit status separates the outcomes: 0 for a written
// project, 1 for refused options or a failed write, 2 for a command line that cannot be read.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // On Unix the QCoreApplication constructor takes over the locale of the environment, so this
    // has to come after it to keep the decimal point in the C library's number conversions.
    setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName("make_example");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes a two-plate example project of n x n nodes per plate into folder.");
    parser.addHelpOption();
    parser.addPositionalArgument("folder", "Target folder (created when missing).");
    parser.addPositionalArgument("n", QString("Nodes per plate side, 2 to %1.").arg(zlExampleMaxGridSize));
    const QCommandLineOption tiny("tiny", "Rigidity k*I and uniform gaps, one hole at node 0.");
    const QCommandLineOption threeD("3d", "3D flag on the nodes and 3D rigidity blocks.");
    const QCommandLineOption twoNets("two-nets", "A second net on the same grid.");
    const QCommandLineOption monitor("monitor", "Monitor matrix files.");
    const QCommandLineOption noFasteners("no-fasteners", "Holes without installed fasteners.");
    // parser.value returns the default given here when an option is absent, so the defaults from
    // here to the fastener force replace those of zlExampleOptions; a new default has to go in
    // both places.
    const QCommandLineOption name("name", "Project name (default example).", "name", "example");
    const QCommandLineOption spacing("spacing", "Node spacing in mm (default 10).", "h", "10");
    const QCommandLineOption stiffness("stiffness", "Tiny mode: k in N/mm (default 100).", "k", "100");
    const QCommandLineOption gap("gap", "Tiny mode: uniform gap of net 0 in mm (default 0.5).", "g", "0.5");
    const QCommandLineOption force("force", "Fastener force in N (default 1000).", "f", "1000");
    const QCommandLineOption parts("parts", "The two part names, comma-separated (default Plate0,Plate1).",
                                   "names");
    const QCommandLineOption holes("holes", "Comma-separated grid node indices of the holes.", "list");
    parser.addOptions(
        {tiny, threeD, twoNets, monitor, noFasteners, name, spacing, stiffness, gap, force, parts, holes});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "make_example: expected a folder and n (see --help)\n");
        return 2;
    }
    zlExampleOptions o;
    bool ok = true;
    auto real = [&ok](const QString& text) {
        bool good = false;
        const double v = text.toDouble(&good);
        ok = ok && good;
        return v;
    };
    // toInt overwrites ok instead of combining with it, so this has to stay ahead of the first
    // call of real.
    o.gridSize = args[1].toInt(&ok);
    o.tiny = parser.isSet(tiny);
    o.threeD = parser.isSet(threeD);
    o.twoNets = parser.isSet(twoNets);
    o.monitor = parser.isSet(monitor);
    o.installFasteners = !parser.isSet(noFasteners);
    o.projectName = parser.value(name);
    o.spacing = real(parser.value(spacing));
    o.tinyStiffness = real(parser.value(stiffness));
    o.tinyGap = real(parser.value(gap));
    o.fastenerForce = real(parser.value(force));
    if (parser.isSet(parts))
        o.partNames = parser.value(parts).split(',');
    // Empty pieces are skipped and blanks trimmed, so "0, 7,,12" gives 0, 7 and 12. A list with no
    // entries leaves holeNodes empty, which selects the default holes.
    if (parser.isSet(holes))
        for (const QString& item : parser.value(holes).split(',', Qt::SkipEmptyParts)) {
            bool good = false;
            o.holeNodes.push_back(item.trimmed().toInt(&good));
            ok = ok && good;
        }
    if (!ok) {
        std::fprintf(stderr, "make_example: a number cannot be read (see --help)\n");
        return 2;
    }
    QString failed;
    if (!zlWriteExampleProject(o, args[0], &failed)) {
        if (failed.isEmpty())
            std::fprintf(stderr, "make_example: options out of range (see --help)\n");
        else
            std::fprintf(stderr, "make_example: cannot write %s\n", qPrintable(failed));
        return 1;
    }
    std::printf("%s\n", qPrintable(zlExampleProjectPath(o, args[0])));
    return 0;
}
