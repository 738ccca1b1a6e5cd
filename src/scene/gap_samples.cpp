// Gap sample files (the initial or computed gap of every pair of every complex node, in scene
// order), their compact form over the complete complex nodes, and folders of net initial-gap
// files.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/beside_file.h"
#include "foundation/binary_stream.h"
#include "foundation/file_bytes.h"
#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "foundation/writer_files.h"
#include "scene/net_scene.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool isComplete(const zlComplexNode& record)
{
    return !record.partIds.contains(-1);
}

// count floats; false when the file is cut short.
bool readFloats(zlBinaryReader& reader, int count, QVector<float>& out)
{
    out.resize(count);
    return count == 0 || reader.getFloats("gap", out.data(), count);
}

// The first candidate in name order holding "initgap" + net immediately followed by a
// non-digit (or the end), so that net 1 never takes the file of net 10.
QString candidateOfNet(const QStringList& candidates, int net)
{
    const QString key = QStringLiteral("initgap") + QString::number(net);
    for (const QString& name : candidates) {
        for (int from = name.indexOf(key); from >= 0; from = name.indexOf(key, from + 1)) {
            const int after = from + key.size();
            if (after >= name.size() || !name.at(after).isDigit())
                return name;
        }
    }
    return QString();
}

// Opens a gap sample file, never waiting on a pipe or device and opening only a regular file. A
// sample of a project's folder is the program's own (its clouds, written by it): it is reached
// through that folder with no link followed on its way, so that a link a colleague put at a cloud
// or at a sample never makes a run read another folder. A sample the user chose outside any
// project is opened by its name, his links followed.
bool openSample(QFile& file, const zlInputTarget& sample, QString* why = nullptr)
{
    if (!sample.folder())
        return zlOpenInputFile(file, sample, QIODevice::ReadOnly, why);
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = zlOpenFoundFile(sample, zlLINKS_REFUSED, status, found);
    if (fd < 0) {
        if (why)
            *why = found == zlFOUND_MISSING ? QStringLiteral("no such file")
                   : found == zlFOUND_NOT_A_FILE
                       ? QStringLiteral("it is not a regular file")
                       : QStringLiteral("it cannot be read (") + zlSystemReason() + QLatin1Char(')');
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("it cannot be read");
        return false;
    }
    return true;
}

} // namespace

bool zlNetScene::saveRandomGapToBinFile(const zlFileTarget& file, bool initial)
{
    const QString& path = file.path();
    QByteArray bytes;
    bool nan = false;
    auto putInt = [&bytes](int32_t v) {
        char b[4];
        zlEncodeInt32s(&v, 1, b);
        bytes.append(b, 4);
    };
    putInt(complexNodes.size());
    for (const zlComplexNode& record : complexNodes) {
        putInt(record.pairs.size());
        for (const zlComplexNodePair& pair : record.pairs) {
            const float v = initial ? pair.initialGap : pair.computedGap;
            // One log line per value; the text ends in a line break of its own, so an empty
            // line follows each.
            if (std::isnan(v)) {
                nan = true;
                zlProgramLog().writeLine(QStringLiteral("Error ocurred while saving gap to bin file ") +
                                         zlQuotedName(path) + QStringLiteral(", gap value is NAN\r\n"));
            }
            char b[4];
            zlEncodeFloats(&v, 1, b);
            bytes.append(b, 4);
        }
    }
    if (nan) {
        const QString bad = path.endsWith(QLatin1String(".bin"))
                                ? path.left(path.size() - 4) + QStringLiteral(".bad")
                                : path + QStringLiteral(".bad");
        zlRemoveFile(file);
        zlRemoveFile(zlBesideFile(file, QFileInfo(bad).fileName()));
        // The ".bad" file lies beside the sample: in the same project's folder, or by its name.
        zlWriteWholeFile(zlBesideFile(file, QFileInfo(bad).fileName()), bytes, nullptr, zlWRITE_SYNCED);
        return false;
    }
    return zlWriteWholeFile(file, bytes);
}

void zlNetScene::initialGaps(zlGapSample& sample) const
{
    sample.reserve(sample.size() + complexNodes.size());
    for (const zlComplexNode& record : complexNodes) {
        QVector<float> values;
        values.reserve(record.pairs.size());
        for (const zlComplexNodePair& pair : record.pairs)
            values.append(pair.initialGap);
        sample.append(values);
    }
}

bool zlNetScene::maxGapNotAbove(float x) const
{
    for (const zlComplexNode& record : complexNodes)
        if (record.maxGap() > x)
            return false;
    return true;
}

float zlNetScene::percentPointsWithGapAtLeast(float x) const
{
    const int total = complexNodes.size();
    if (total == 0)
        return 0.0f;
    int n = 0;
    for (const zlComplexNode& record : complexNodes)
        n += record.maxGap() >= x ? 1 : 0;
    return static_cast<float>(n) / static_cast<float>(total) * 100.0f;
}

int zlNetScene::gapHistogram(QVector<float> values, QVector<int>& counts, float limit) const
{
    const int classes = gapClassBounds.size();
    counts.fill(0, classes + 1);
    int inLimit = 0;
    for (float v : qAsConst(values)) {
        // A negative value and NaN count nowhere.
        if (!(v >= 0.0f))
            continue;
        int k = 0;
        while (k < classes && v > gapClassBounds.at(k))
            ++k;
        ++counts[k];
        if (v <= limit)
            ++inLimit;
    }
    return inLimit;
}

void zlNetScene::setInitialGaps(const QVector<QVector<float>>& sample)
{
    const int n = std::min(sample.size(), complexNodes.size());
    for (int c = 0; c < n; ++c)
        complexNodes.update(c, [&](zlComplexNode& record) {
            const QVector<float>& values = sample.at(c);
            const int m = std::min(values.size(), record.pairs.size());
            for (int k = 0; k < m; ++k)
                record.pairs[k].initialGap = values.at(k);
        });
}

void zlNetScene::putInitialGapsBack(const QVector<QVector<float>>& sample)
{
    setInitialGaps(sample);
    for (int c = 0; c < complexNodes.size(); ++c)
        complexNodes.update(c, [](zlComplexNode& record) {
            const int count = std::min(record.nodeIndices.size() - 1, record.pairs.size());
            for (int j = 0; j < count; ++j)
                record.pairs[j].computedGap = record.pairs.at(j).initialGap;
        });
    setCalculationNeeded(true);
}

QVector<QVector<float>> zlNetScene::gapSampleList(const zlInputTarget& file) const
{
    QVector<QVector<float>> sample;
    const QString& name = file.path();
    auto unread = [&name](const QString& why) {
        zlSetErrorFileName(name);
        zlSetErrorReason(why);
        return QVector<QVector<float>>();
    };
    if (!name.endsWith(QLatin1String("bin")))
        return unread(QStringLiteral("its name does not end in \"bin\": it is no gap sample"));
    QFile opened;
    QString why;
    if (!openSample(opened, file, &why))
        return unread(why);
    zlBinaryReader reader(opened, name);
    int32_t count = 0;
    if (!reader.getInt("contact point count", count))
        return reader.registered(sample);
    if (count != complexNodes.size()) {
        reader.refuse(QStringLiteral("it holds the gaps of %1 contact points, the project has %2")
                          .arg(count)
                          .arg(complexNodes.size()));
        return reader.registered(sample);
    }
    sample.reserve(count);
    for (int c = 0; c < complexNodes.size(); ++c) {
        const zlComplexNode& record = complexNodes.at(c);
        int32_t pairs = 0;
        QVector<float> values;
        if (!reader.getInt("pair count", pairs))
            return reader.registered(QVector<QVector<float>>());
        if (pairs != record.pairs.size()) {
            reader.refuse(QStringLiteral("the contact point %1 has %2 pairs in it, %3 in the project")
                              .arg(c + 1)
                              .arg(pairs)
                              .arg(record.pairs.size()));
            return reader.registered(QVector<QVector<float>>());
        }
        if (!readFloats(reader, pairs, values))
            return reader.registered(QVector<QVector<float>>());
        sample.append(values);
    }
    // Bytes past the last record are no part of a sample of this project.
    if (reader.remaining() != 0) {
        reader.refuse(QStringLiteral("%1 bytes follow its last contact point").arg(reader.remaining()));
        return reader.registered(QVector<QVector<float>>());
    }
    return sample;
}

bool zlNetScene::readGapFile(const zlInputTarget& file, bool showMessage)
{
    zlSetErrorFileName(QString());
    const QVector<QVector<float>> sample = gapSampleList(file);
    if (sample.isEmpty()) {
        // A scene without contact points reads an empty sample whole: there is nothing to apply.
        if (zlErrorFileName() != file.path()) {
            zlSetErrorFileName(file.path());
            zlSetErrorReason(QStringLiteral("the project has no contact points to apply it to"));
        }
        if (showMessage)
            zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Error"),
                                     QStringLiteral("Cannot read gap from file:\r\n") +
                                         zlQuotedName(file.path()) + QStringLiteral("\r\n") +
                                         zlErrorReason());
        return false;
    }
    setInitialGaps(sample);
    zlCurrentHost()->projectChanged();
    setCalculationNeeded(true, false);
    return true;
}

bool zlNetScene::loadStatisticFromBin(const zlInputTarget& input, int)
{
    if (!input.path().endsWith(QLatin1String(".bin")) || complexNodes.isEmpty())
        return false;
    QFile file;
    if (!openSample(file, input))
        return false;
    int complete = 0;
    for (const zlComplexNode& record : complexNodes)
        complete += isComplete(record) ? 1 : 0;
    zlBinaryReader reader(file, input.path());
    int32_t count = 0;
    if (!reader.getInt("contact point count", count) || count != complete)
        return false;
    QVector<QVector<float>> sample;
    sample.reserve(complexNodes.size());
    for (const zlComplexNode& record : complexNodes) {
        if (!isComplete(record)) {
            sample.append(QVector<float>(record.pairs.size(), 0.0f));
            continue;
        }
        int32_t pairs = 0;
        QVector<float> values;
        if (!reader.getInt("pair count", pairs) || pairs != record.pairs.size() ||
            !readFloats(reader, pairs, values))
            return false;
        sample.append(values);
    }
    if (reader.remaining() != 0)
        return false;
    file.close();
    setInitialGaps(sample);
    zlCurrentHost()->projectChanged();
    setCalculationNeeded(true, false);
    return true;
}

int zlNetScene::loadGapFromTxt(const QString& folder, QString* note)
{
    // A folder of the project is listed through the held folder (a link at its name lists
    // nothing), one the user keeps outside by its name; the files and links of its names, dot-files
    // left out, in plain name order.
    QVector<zlFolderEntry> entries;
    zlListFolder(targetOf(folder), entries);
    QStringList candidates;
    for (const zlFolderEntry& entry : qAsConst(entries))
        if ((S_ISREG(entry.mode) || S_ISLNK(entry.mode)) && !entry.name.startsWith(QLatin1Char('.')) &&
            entry.name.contains(QLatin1String("initgap")))
            candidates.append(entry.name);
    candidates.sort(Qt::CaseSensitive);
    const int nets = netCount();
    if (candidates.size() < nets)
        return zlLoadGapFilesTooFew;
    // The copies go into the folder of the fastener map where that lies in the project's folder;
    // where the map is named outside it, into the project's folder itself: nothing is written
    // outside the project through a name its file gives. With no folder held, the copies are the
    // program's own files beside the map, at their names.
    const std::shared_ptr<zlProjectFolder> home = ownFilesFolder();
    const QString& map = project.fasteningMapFile;
    const QString mapFolder = map.left(map.lastIndexOf(QLatin1Char('/')));
    QStringList intoProject;
    for (int i = 0; i < nets; ++i) {
        const QString name = candidateOfNet(candidates, i);
        if (name.isEmpty())
            return zlLoadGapFileMissing;
        QString source = folder + QStringLiteral("/") + name;
        // The file is read once: its bytes are the net's gaps and, where no copy stands yet, the copy.
        QByteArray read;
        if (!zlReadTextInputOrRefuse(targetOf(source), source, read))
            return zlLoadCannotOpenFile;
        if (const int status = netByIndex(i)->readGapNetText(source, read, false))
            return status;
        source.replace(QLatin1Char('\\'), QLatin1Char('/'));
        bool same = false;
        QString copyName;
        if (home || !map.isEmpty()) {
            const QString mapped = mapFolder + QStringLiteral("/") + name;
            const bool outside = home && zlReachOfName(*home, mapped).kind == zlREACH_OUT;
            const zlFileTarget copy =
                outside ? zlFileTarget(home->file(name)) : zlOwnFileOf(home.get(), mapped);
            copyName = copy.path();
            // The copy goes into the project's folder through it, and never over a file (or a link)
            // that stands at its name.
            struct stat standing = {};
            if (!zlStatFile(copy, standing) && errno == ENOENT)
                zlWriteWholeFile(copy, read);
            // A different file of that name already in the project folder is not taken for the
            // one just read: the net then keeps naming the file its gaps came from.
            // The copy is looked at in the project's folder, through it, against the bytes read.
            QByteArray copied;
            same = zlReadInputFile(copy, copied, nullptr) && copied == read;
            if (same && outside && !map.isEmpty())
                intoProject << copyName;
        }
        while (project.initialGapFiles.size() <= i)
            project.initialGapFiles.append(QString());
        project.initialGapFiles[i] = same ? copyName : source;
    }
    if (!intoProject.isEmpty()) {
        const QString text =
            QStringLiteral("The fastener map %1 lies outside the project's folder: the gap files were copied "
                           "into the project's folder instead, as %2, which the project names from now on")
                .arg(zlQuotedName(map), zlQuotedNames(intoProject));
        zlProgramLog().writeLine(text);
        if (note)
            *note = text;
    }
    zlCurrentHost()->projectChanged();
    setCalculationNeeded(true, false);
    return 0;
}
