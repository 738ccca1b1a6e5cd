// Gravity matrix files and gravity list files.
#include "calc/gravity_matrix.h"

#include "foundation/binary_stream.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/reading/input_files.h"

#include <QFile>
#include <QRegularExpression>

namespace
{

const QString kEnd = QStringLiteral("\r\n");

// The title, the entry count and two unused words; false when the file is shorter than they
// say.
bool readHeader(zlBinaryReader& in, int32_t& entryCount)
{
    int32_t titleLength = 0;
    QString title;
    int32_t unused[2];
    // Every node entry holds at least its value count and its node number.
    return in.getCount(titleLength, 1) && in.getTextBytes(titleLength, title) && in.getCount(entryCount, 8) &&
           in.getInts(unused, 2);
}

bool readEntries(zlBinaryReader& in, int32_t entryCount, QVector<zlGravityNodeForces>& nodes)
{
    nodes.reserve(entryCount);
    for (int32_t k = 0; k < entryCount; ++k) {
        zlGravityNodeForces entry;
        // The count's values follow the node number.
        if (!in.getInt(entry.count) || entry.count < 0 || 4 + 4 * int64_t(entry.count) > in.remaining())
            return false;
        entry.values.resize(entry.count);
        if (!in.getInt(entry.nodeNumber) || !in.getFloats(entry.values.data(), entry.count))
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
    return fileName.mid(start, std::max(0, fileName.size() - 4 - start));
}

void zlGravityMatrix::indexNodes()
{
    nodePositions.clear();
    nodePositions.reserve(nodes.size());
    for (int k = 0; k < nodes.size(); ++k)
        if (!nodePositions.contains(nodes[k].nodeNumber))
            nodePositions.insert(nodes[k].nodeNumber, k);
}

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

int zlReadGravityMatrixFiles(const std::vector<zlFileTarget>& list, int first, int end,
                             const std::function<int(const QString&)>& partIndexOf,
                             QVector<zlGravityMatrix>& matrices)
{
    matrices.clear();
    for (int a = first; a < end; ++a) {
        if (a < 0 || a >= static_cast<int>(list.size()))
            return zlCalcErrorCannotOpenFile;
        const zlFileTarget& input = list[static_cast<std::size_t>(a)];
        const QString& name = input.path();
        if (!name.contains(QLatin1String(".bnr")))
            return zlCalcErrorCannotOpenFile;
        QFile file;
        if (!zlOpenInputFile(file, input, QIODevice::ReadOnly, nullptr))
            return zlCalcErrorCannotOpenFile;
        zlBinaryReader in(file);
        int32_t entryCount = 0;
        if (!readHeader(in, entryCount))
            return zlCalcErrorCannotOpenFile;
        const QString partName = zlGravityPartName(name);
        const int part = partIndexOf ? partIndexOf(partName) : -1;
        if (part < 0) {
            zlCurrentHost()->message(
                zlMESSAGE_WARNING, QStringLiteral("Error"),
                QStringLiteral("Problems with gravity matrices: no such part in the model"));
            return zlCalcErrorCannotOpenFile;
        }
        zlGravityMatrix matrix;
        matrix.partIndex = part;
        matrix.is3D = name.contains(QLatin1String("3D"));
        logLine("Started reading gravity matrix " + name + " for part " + partName + kEnd);
        if (!readEntries(in, entryCount, matrix.nodes))
            return zlCalcErrorCannotOpenFile;
        matrix.indexNodes();
        matrices.push_back(std::move(matrix));
        logLine("Finished reading gravity matrix " + name + " for part " + partName + kEnd);
    }
    return 0;
}

zlV3d zlLoadGravityList(const zlFileTarget& list, const zlGravityTarget& target)
{
    const zlV3d none(0.0f, 0.0f, 0.0f);
    QFile file;
    if (!zlOpenInputFile(file, list, QIODevice::ReadOnly, nullptr))
        return none;
    const QString& listName = list.path();
    const QString text = QString::fromLatin1(file.readAll());
    file.close();
    const int slash = listName.lastIndexOf(QLatin1Char('/'));
    const QString listFolder = slash >= 0 ? listName.left(slash) : QStringLiteral(".");

    static const QRegularExpression lineEnds(QStringLiteral("[\n\r]"));
    static const QRegularExpression keySeparator(QStringLiteral(" ="));
    static const QRegularExpression blanks(QStringLiteral("[\t ]"));
    bool hasValue = false;
    float value = 0.0f;
    zlV3d direction = none;
    std::vector<QStringList> netFiles;
    for (const QString& raw : text.split(lineEnds, Qt::SkipEmptyParts)) {
        const QStringList parts = raw.trimmed().split(keySeparator, Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        const QString& key = parts[0];
        if (key.contains(QLatin1String("Value"))) {
            value = parts[1].trimmed().toFloat();
            hasValue = true;
        }
        if (key.contains(QLatin1String("Direction"))) {
            const QStringList xyz = parts[1].split(blanks, Qt::SkipEmptyParts);
            if (xyz.size() < 3)
                return none;
            direction = zlV3d(xyz[0].toFloat(), xyz[1].toFloat(), xyz[2].toFloat());
        }
        if (key.contains(QLatin1String("GravityMatrix"))) {
            const QString& name = parts[1];
            if (!name.contains(QLatin1String(".bnr"))) {
                logLine("Error loading gravity file: file type must be bnr" + kEnd);
                return none;
            }
            QString stem = name;
            stem.remove(QStringLiteral(".bnr"));
            const int net = stem.mid(stem.lastIndexOf(QLatin1Char('_')) + 1).toInt();
            // Only nets of the project can take files; any other index ends the list before the
            // table of per-net lists would grow to it.
            if (net < 0 || net >= target.netCount) {
                logLine(QStringLiteral("Error loading gravity file: net index = %1, numNets = %2")
                            .arg(net)
                            .arg(target.netCount) +
                        kEnd);
                return none;
            }
            if (static_cast<int>(netFiles.size()) <= net)
                netFiles.resize(static_cast<std::size_t>(net) + 1);
            netFiles[static_cast<std::size_t>(net)].append(listFolder + "/" + name);
        }
    }
    for (std::size_t i = 0; i < netFiles.size(); ++i) {
        const QStringList& files = netFiles[i];
        if (files.size() < target.movablePartCount) {
            logLine(QStringLiteral("Error loading gravity file: numMatr = %1, netMatr = %2")
                        .arg(files.size())
                        .arg(target.movablePartCount) +
                    kEnd);
            return none;
        }
        const int code = target.readNet ? target.readNet(static_cast<int>(i), files) : 1;
        if (code != 0) {
            logLine(QStringLiteral("Error loading gravity file: net index = %1, file number = %2")
                        .arg(i)
                        .arg(i + 1) +
                    kEnd);
            return none;
        }
    }
    if (!hasValue) {
        logLine("Error loading gravity file: no gravity value" + kEnd);
        return none;
    }
    return zlV3d(direction.x * value, direction.y * value, direction.z * value);
}
