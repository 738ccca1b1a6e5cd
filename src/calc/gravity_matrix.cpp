// Gravity matrix files and gravity list files.
#include "calc/gravity_matrix.h"

#include "foundation/binary_stream.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"

#include <QFile>
#include <QRegularExpression>

namespace
{

// Reads the binary gravity matrix files, one part in one net each, and the text list that names
// them for the nets. A matrix file passes through its header, the part name taken from its file
// name, and its node entries, and is then indexed by node number for lookup. The list is parsed
// whole first, sorting file names by net, and only then is each net's group handed to the caller's
// reader. The first failure ends either read, and its reason goes into the shared error name and
// reason that the caller looks up afterwards.
const QString kEnd = QStringLiteral("\r\n");

// The title, the entry count and two unused words; false when the file is shorter than they
// say.
bool readHeader(zlBinaryReader& in, int32_t& entryCount)
{
    // The reads are chained with && because each depends on the one before: the title's length
    // says how many bytes to pass before the entry count, and the unused words must be consumed so
    // that the next read starts at the first entry.
    int32_t titleLength = 0;
    QString title;
    int32_t unused[2];
    // Every node entry holds at least its value count and its node number.
    return in.getCount("title length", titleLength, 1) && in.getTextBytes("title", titleLength, title) &&
           in.getCount("entry count", entryCount, 8) && in.getInts("unused", unused, 2);
}

bool readEntries(zlBinaryReader& in, int32_t entryCount, QVector<zlGravityNodeForces>& nodes)
{
    // Reserving up front is bounded, since the header read checks the entry count against 8 bytes
    // per entry.
    nodes.reserve(entryCount);
    for (int32_t k = 0; k < entryCount; ++k) {
        zlGravityNodeForces entry;
        // The count's values follow the node number.
        if (!in.getInt("value count", entry.count))
            return false;
        // Checked before the resize, so a damaged count cannot cause a huge allocation. A count of
        // 3 needs 4 + 12 = 16 more bytes: the node number and three floats. The 64-bit product
        // keeps a large count from overflowing.
        if (entry.count < 0 || 4 + 4 * int64_t(entry.count) > in.remaining())
            return in.refuse(QStringLiteral("the %1 values of a node cannot follow in the %2 bytes left")
                                 .arg(entry.count)
                                 .arg(in.remaining()));
        entry.values.resize(entry.count);
        if (!in.getInt("node number", entry.nodeNumber) ||
            !in.getFloats("value", entry.values.data(), entry.count))
            return false;
        nodes.push_back(std::move(entry));
    }
    return true;
}

void logLine(const QString& text)
{
    zlProgramLog().writeLine(text);
}

} // namespace

// With "GravMatrArm_2.bnr" the marker ends at 8 and the underscore is at 11, which gives "Arm".
QString zlGravityPartName(const QString& fileName)
{
    const QString marker = QStringLiteral("GravMatr");
    const int at = fileName.lastIndexOf(marker);
    if (at < 0)
        return QString();
    const int start = at + marker.size();
    const int underscore = fileName.indexOf(QLatin1Char('_'), start);
    if (underscore >= 0)
        return fileName.mid(start, underscore - start);
    // Without an underscore the last four characters are dropped: "GravMatrArm.bnr" has 15, so 15
    // - 4 - 8 = 3 are taken, "Arm". The lower bound of 0 matters for names too short for an
    // extension, because mid takes a length of -1 as the whole rest.
    return fileName.mid(start, std::max(0, fileName.size() - 4 - start));
}

// Keeps the first position when a node number repeats, so the lookup gives the same entry as the
// scan in find. It must run again if nodes changes, since positions would otherwise be stale.
void zlGravityMatrix::indexNodes()
{
    nodePositions.clear();
    nodePositions.reserve(nodes.size());
    for (int k = 0; k < nodes.size(); ++k)
        if (!nodePositions.contains(nodes[k].nodeNumber))
            nodePositions.insert(nodes[k].nodeNumber, k);
}

// The pointer leads into nodes and holds only as long as that vector is not changed. An empty
// matrix has an empty index too, so it goes through the scan and gives null.
const zlGravityNodeForces* zlGravityMatrix::find(int32_t nodeNumber) const
{
    if (!nodePositions.isEmpty()) {
        const auto it = nodePositions.constFind(nodeNumber);
        return it == nodePositions.constEnd() ? nullptr : &nodes[it.value()];
    }
    for (const zlGravityNodeForces& f : nodes)
        if (f.nodeNumber == nodeNumber)
            return &f;
    return nullptr;
}

int zlReadGravityMatrixFiles(const std::vector<zlInputTarget>& list, int first, int end,
                             const std::function<int(const QString&)>& partIndexOf,
                             QVector<zlGravityMatrix>& matrices)
{
    matrices.clear();
    for (int a = first; a < end; ++a) {
        // Tested per file rather than up front: with an end past the list, the files before that
        // point are still read and kept.
        if (a < 0 || a >= static_cast<int>(list.size()))
            return zlCalcErrorCannotOpenFile;
        const zlInputTarget& input = list[static_cast<std::size_t>(a)];
        const QString& name = input.path();
        if (!name.contains(QLatin1String(".bnr")))
            return zlCalcErrorCannotOpenFile;
        QFile file;
        if (!zlOpenInputFileOrRefuse(file, input, name, QIODevice::ReadOnly))
            return zlCalcErrorCannotOpenFile;
        // A file that is cut or holds a value that is not finite is registered with the byte where
        // that shows.
        zlBinaryReader in(file, name);
        auto refused = [&]() { return in.registered(zlCalcErrorCannotOpenFile); };
        int32_t entryCount = 0;
        if (!readHeader(in, entryCount))
            return refused();
        const QString partName = zlGravityPartName(name);
        // Without a lookup function every part counts as unknown. This is settled before the
        // entries are read, so a file for no part costs only its header.
        const int part = partIndexOf ? partIndexOf(partName) : -1;
        if (part < 0) {
            zlSetErrorFileName(name);
            zlSetErrorReason(QStringLiteral("its part ") + zlQuotedName(partName) +
                             QStringLiteral(" is no movable part of the model"));
            zlCurrentHost()->message(
                zlMESSAGE_WARNING, QStringLiteral("Error"),
                QStringLiteral("Problems with gravity matrices: no such part in the model"));
            return zlCalcErrorCannotOpenFile;
        }
        zlGravityMatrix matrix;
        matrix.partIndex = part;
        matrix.is3D = name.contains(QLatin1String("3D"));
        logLine("Started reading gravity matrix " + zlQuotedName(name) + " for part " +
                zlQuotedName(partName) + kEnd);
        if (!readEntries(in, entryCount, matrix.nodes))
            return refused();
        // The index stores positions, not pointers, so it stays right when the matrix is moved
        // into the result.
        matrix.indexNodes();
        matrices.push_back(std::move(matrix));
        logLine("Finished reading gravity matrix " + zlQuotedName(name) + " for part " +
                zlQuotedName(partName) + kEnd);
    }
    return 0;
}

zlV3d zlLoadGravityList(const zlInputTarget& list, const zlGravityTarget& target)
{
    const zlV3d none(0.0f, 0.0f, 0.0f);
    // Read bounded, as every text input; a value or direction that is no finite number is refused,
    // with its line, in the log and the registered reason.
    const QString& listName = list.path();
    QByteArray bytes;
    if (!zlReadTextInputOrRefuse(list, listName, bytes))
        return none;
    zlTextFields fields(listName, bytes);
    auto refused = [&]() {
        logLine("Error loading gravity file: " + fields.why() + kEnd);
        return fields.registered(none);
    };
    // The list's own faults are registered with their line, as a refused number is; a log line of
    // its own, where the list had one, is written as before.
    auto refusedAt = [&](qint64 line, const QString& words) {
        fields.refuseLine(line, words);
        return fields.registered(none);
    };
    auto refusedWhole = [&](const QString& words) {
        fields.refuseFile(words);
        return fields.registered(none);
    };
    const int slash = listName.lastIndexOf(QLatin1Char('/'));
    // A list named without a folder takes its matrix files from the current one; "loads/list.txt"
    // takes them from "loads".
    const QString listFolder = slash >= 0 ? listName.left(slash) : QStringLiteral(".");

    static const QRegularExpression keySeparator(QStringLiteral(" ="));
    static const QRegularExpression blanks(QStringLiteral("[\t ]"));
    bool hasValue = false;
    float value = 0.0f;
    zlV3d direction = none;
    std::vector<QStringList> netFiles;
    for (const zlTextLine& line : fields.lines(true)) {
        const QString raw = QString::fromLatin1(bytes.mid(line.start, line.length));
        // The split needs a blank directly before the equals sign: "Value = 9.81" gives "Value"
        // and " 9.81", while a line without that pair yields one part and is skipped.
        const QStringList parts = raw.trimmed().split(keySeparator, Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        const QString& key = parts[0];
        if (key.contains(QLatin1String("Value"))) {
            if (!fields.toFloat(parts[1].trimmed(), line.number, "Value", value))
                return refused();
            hasValue = true;
        }
        if (key.contains(QLatin1String("Direction"))) {
            // Runs of blanks and tabs count as one separator, and numbers after the third are
            // ignored.
            const QStringList xyz = parts[1].split(blanks, Qt::SkipEmptyParts);
            if (xyz.size() < 3)
                return refusedAt(line.number,
                                 QStringLiteral("the Direction holds %1 numbers, not 3").arg(xyz.size()));
            if (!fields.toFloat(xyz[0], line.number, "Direction", direction.x) ||
                !fields.toFloat(xyz[1], line.number, "Direction", direction.y) ||
                !fields.toFloat(xyz[2], line.number, "Direction", direction.z))
                return refused();
        }
        if (key.contains(QLatin1String("GravityMatrix"))) {
            const QString& name = parts[1];
            if (!name.contains(QLatin1String(".bnr"))) {
                logLine("Error loading gravity file: file type must be bnr" + kEnd);
                return refusedAt(line.number, QStringLiteral("the GravityMatrix ") + zlQuotedName(name) +
                                                  QStringLiteral(" is no \".bnr\" file"));
            }
            QString stem = name;
            stem.remove(QStringLiteral(".bnr"));
            // The net index follows the last underscore: "GravMatrArm_2.bnr" gives 2. The part
            // name ends at the first underscore behind the marker instead, so text between the two
            // belongs to neither.
            const int net = stem.mid(stem.lastIndexOf(QLatin1Char('_')) + 1).toInt();
            // Only nets of the project can take files; any other index ends the list before the
            // table of per-net lists would grow to it.
            if (net < 0 || net >= target.netCount) {
                logLine(QStringLiteral("Error loading gravity file: net index = %1, numNets = %2")
                            .arg(net)
                            .arg(target.netCount) +
                        kEnd);
                return refusedAt(
                    line.number,
                    QStringLiteral("the GravityMatrix %1 is for net %2, which the project does "
                                   "not have (it has %3 nets)")
                        .arg(zlQuotedName(name), QString::number(net), QString::number(target.netCount)));
            }
            // Nets may come in any order. If net 2 is named first, the table grows to three lists,
            // with 0 and 1 empty until their own lines come.
            if (static_cast<int>(netFiles.size()) <= net)
                netFiles.resize(static_cast<std::size_t>(net) + 1);
            netFiles[static_cast<std::size_t>(net)].append(listFolder + "/" + name);
        }
    }
    for (std::size_t i = 0; i < netFiles.size(); ++i) {
        const QStringList& files = netFiles[i];
        // An unnamed net below the highest one named has an empty list and fails here when there
        // are movable parts. Surplus files are passed on. Nets handled earlier in this loop have
        // already been given their files when a later one fails.
        if (files.size() < target.movablePartCount) {
            logLine(QStringLiteral("Error loading gravity file: numMatr = %1, netMatr = %2")
                        .arg(files.size())
                        .arg(target.movablePartCount) +
                    kEnd);
            return refusedWhole(QStringLiteral("it names fewer gravity matrix files for net %1 (%2) than "
                                               "there are movable parts (%3)")
                                    .arg(i)
                                    .arg(files.size())
                                    .arg(target.movablePartCount));
        }
        // A matrix file its reader refused is told with the reader's words; any other failure is
        // the list's.
        zlSetErrorFileName(QString());
        // A missing reader counts as a failure, code 1.
        const int code = target.readNet ? target.readNet(static_cast<int>(i), files) : 1;
        if (code != 0) {
            logLine(QStringLiteral("Error loading gravity file: net index = %1, file number = %2")
                        .arg(i)
                        .arg(i + 1) +
                    kEnd);
            // The name was emptied before the call, so one found here was set during it. Returning
            // at once keeps that more exact reason from being replaced by the list's.
            if (!zlErrorFileName().isEmpty() && !zlErrorReason().isEmpty())
                return none;
            return refusedWhole(QStringLiteral("the gravity matrices of net %1 cannot be read").arg(i));
        }
    }
    if (!hasValue) {
        logLine("Error loading gravity file: no gravity value" + kEnd);
        return refusedWhole(QStringLiteral("it gives no gravity Value"));
    }
    // The direction is not normalised, so its length counts too: (0, 0, -1) with 9.81 gives (0, 0,
    // -9.81), and (0, 0, -2) gives twice that.
    return zlV3d(direction.x * value, direction.y * value, direction.z * value);
}
