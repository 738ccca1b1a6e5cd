// The "-save" result tables. Numbers are floats in the 'g' format with 6 significant digits, the
// hole index a decimal integer; fields are separated by one blank, lines end with CR LF.
#include "mainwindow/result_tables.h"

#include "calc/fixture_terms.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "mainwindow/file_messages.h"
#include "scene/net_scene.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace
{

// Builds three text tables from the scene (holes, gaps between node pairs, nodes) and saves them
// under one chosen name and two names derived from it. Each table function only reads the scene
// and returns the whole text with its header row, leaving files to the saving step. That step
// first compares all three names with the files of the open project and refuses the whole save on
// a match. Only then are the tables built and passed on one by one, so a failure with one does not
// hold back the others.
const char* const kLineEnd = "\r\n";

// Six significant digits bring an exponent for large values: 1234567 is written as 1.23457e+06,
// while 0.25 stays 0.25.
QByteArray number(float value)
{
    return QByteArray::number(static_cast<double>(value), 'g', 6);
}

// Puts blanks between the coordinates but none at the end, so the caller adds the one before the
// next field.
void appendPoint(QByteArray& line, const zlV3d& p)
{
    line += number(p.x);
    line += ' ';
    line += number(p.y);
    line += ' ';
    line += number(p.z);
}

// The part of a path after its last "/", as messages show file names.
QString baseName(const QString& fileName)
{
    // Cuts the last four characters, whatever they are, and keeps the folders: "out/run.dat" gives
    // "out/run". The lower bound of 0 turns a shorter name into an empty one.
    return fileName.left(qMax(0, fileName.size() - 4));
}

} // namespace

// One row per hole, taken from its first complex node and first start position. The index written
// is the hole's place in the scene, so skipped holes leave gaps in the numbering instead of
// shifting later rows.
QByteArray zlHoleResultTable(const zlNetScene& scene)
{
    QByteArray out = QByteArray("Hole_index X Y Z Gap Force") + kLineEnd;
    for (int i = 0; i < scene.holes.size(); ++i) {
        const zlHoleTerm* h = scene.holes.at(i);
        if (h->netComplexNodes.isEmpty()) {
            zlProgramLog().writeLine(QStringLiteral("Hole %1 has no complex node; no result row").arg(i));
            continue;
        }
        const int c = h->netComplexNodes.first();
        // A negative index means there is no record to look up, so the hole is passed over, here
        // without a log line.
        if (c < 0)
            continue;
        if (h->startPositions.isEmpty()) {
            zlProgramLog().writeLine(QStringLiteral("Hole %1 has no start position; no result row").arg(i));
            continue;
        }
        const zlComplexNode record = scene.subAreaRecord(c);
        // A record without pairs still gets its row, with -1 in the gap column.
        const float gap = record.pairs.isEmpty() ? -1.0f : record.pairs.first().computedGap;
        QByteArray line = QByteArray::number(i);
        line += ' ';
        appendPoint(line, h->startPositions.first());
        line += ' ';
        line += number(gap);
        line += ' ';
        line += number(static_cast<float>(scene.holeValue(i)));
        out += line + kLineEnd;
    }
    return out;
}

// Uses only the first two nodes and the first pair of each complex node; further ones do not
// appear in the table.
QByteArray zlAllGapsTable(const zlNetScene& scene)
{
    QByteArray out = QByteArray("X1 Y1 Z1 X2 Y2 Z2 Gap") + kLineEnd;
    const int count = scene.complexNodes.size();
    for (int k = 0; k < count; ++k) {
        const zlComplexNode& record = scene.complexNodes.at(k);
        const int a = record.nodeAt(0);
        const int b = record.nodeAt(1);
        // Both indices are checked against the node list before nodes.at is called with them, and
        // the pair list before first(), as neither call allows a missing element.
        if (a < 0 || b < 0 || a >= scene.nodes.size() || b >= scene.nodes.size() || record.pairs.isEmpty()) {
            zlProgramLog().writeLine(
                QStringLiteral("Complex node %1 has no pair of two nodes; no gap row").arg(k));
            continue;
        }
        QByteArray line;
        appendPoint(line, scene.nodes.at(a).position);
        line += ' ';
        appendPoint(line, scene.nodes.at(b).position);
        line += ' ';
        line += number(record.pairs.first().computedGap);
        out += line + kLineEnd;
    }
    return out;
}

// The last column is the displacement along the node's normal, a signed dot product: displacement
// (1, 2, 3) with normal (0, 0, 1) gives 3, and with the opposite normal -3.
QByteArray zlAllNodesTable(const zlNetScene& scene)
{
    QByteArray out = QByteArray("X1 Y1 Z1 Disp") + kLineEnd;
    for (const zlNetNode& n : scene.nodes) {
        // The products are summed in float in the order y, x, z.
        float disp = n.displacement.y * n.normal.y;
        // Float addition rounds at each step, so another order of the terms could change the last
        // digits printed.
        disp += n.displacement.x * n.normal.x;
        disp += n.displacement.z * n.normal.z;
        QByteArray line;
        appendPoint(line, n.position);
        line += ' ';
        line += number(disp);
        out += line + kLineEnd;
    }
    return out;
}

QString zlAllGapsFileName(const QString& fileName)
{
    return baseName(fileName) + QStringLiteral("_allGaps.dat");
}

QString zlAllNodesFileName(const QString& fileName)
{
    return baseName(fileName) + QStringLiteral("_allNodes.dat");
}

QStringList zlOpenProjectFiles(const zlNetScene& scene)
{
    const zlProjectDescription& d = scene.project;
    QStringList files{scene.projectFilePath};
    files += scene.partModelFiles();
    files += scene.projectInputFiles();
    files += d.gravityMatrixFiles;
    files << d.fasteningMapFile << d.fixtureInstalledFile << d.fictitiousFixationsFile
          << d.fastenerHoleLinksFile << d.initGapStencilFile << d.operationStagesFile;
    const QString path = scene.projectFilePath;
    // The library file is looked for beside the project file: "a/b/p.dat" gives "a/b/fixlib.dat".
    // Without a slash lastIndexOf gives -1, the cut is at 0 and the bare file name remains.
    files << path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("fixlib.dat");
    // Names the project does not set are empty and drop out here.
    files.removeAll(QString());
    return files;
}

QString zlProjectFileAmong(const zlNetScene& scene, const QStringList& names)
{
    // Canonical paths see through relative names, "." and ".." and symbolic links.
    QSet<QString> project;
    for (const QString& file : zlOpenProjectFiles(scene)) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!canonical.isEmpty())
            project.insert(canonical);
    }
    for (const QString& name : names) {
        const QString canonical = QFileInfo(name).canonicalFilePath();
        // A name whose file does not exist has an empty canonical path and cannot match, so a new
        // output file passes. The first match in the order given is returned, in the caller's
        // spelling, for use in a message.
        if (!canonical.isEmpty() && project.contains(canonical))
            return name;
    }
    return QString();
}

bool zlSaveResultTables(const zlNetScene& scene, const zlChosenPath& chosen)
{
    const QString& fileName = chosen.path();
    const QString names[3] = {fileName, zlAllGapsFileName(fileName), zlAllNodesFileName(fileName)};
    const zlChosenPath files[3] = {chosen, chosen.beside(names[1]), chosen.beside(names[2])};
    // Checked for all three names before anything is written, so a clash of a derived name also
    // stops the table the user named.
    const QString input = zlProjectFileAmong(scene, {names[0], names[1], names[2]});
    if (!input.isEmpty()) {
        zlCurrentHost()->message(
            zlMESSAGE_CRITICAL, QStringLiteral("Save data"),
            QStringLiteral("Cannot write %1: it is a file of the open project").arg(zlQuotedName(input)));
        return false;
    }
    const QByteArray tables[3] = {zlHoleResultTable(scene), zlAllGapsTable(scene), zlAllNodesTable(scene)};
    bool all = true;
    for (int t = 0; t < 3; ++t) {
        // The table named is the user's choice, a file of the project where it lies in its folder;
        // the two named after it are the program's own, written only where nothing but its own
        // regular file stands at their names.
        const zlFileTarget table = scene.chosenTarget(files[t]);
        // Index 0 is the table the user named and keeps the target the scene gave it; the two
        // derived ones are marked as the program's own.
        if (zlAppendToFile(t == 0 ? table : zlFileTarget::own(table), tables[t]))
            continue;
        // The loop goes on after a failure, so each table that fails gets its own message and
        // false means at least one was not written.
        all = false;
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Save data"),
                                 zlCannotWriteText(names[t], zlFileLeaf(names[t])));
    }
    return all;
}
