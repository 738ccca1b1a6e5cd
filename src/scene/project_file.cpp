// The project file (*.zlt): its reader, which takes a loose stream of tokens, and its writer,
// which writes every key the reader takes.
#include "calc/stage.h"
#include "foundation/file_bytes.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"
#include "foundation/text_scan.h"
#include "foundation/writer_files.h"
#include "scene/net_scene.h"
#include "scene/saved_names.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace
{

// Starts a project file whose names are not all Latin-1; the rest of such a file is UTF-8.
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// The name of a word that starts with a quote at `start`, when the word is a quoted name: up to
// the first single quote, which a separator or the end follows, with doubled quotes made single,
// and holding a separator or a quote (a name that needed the quotes). `next` is the position
// after the closing quote.
bool quotedName(const QByteArray& bytes, int start, int end, QByteArray& name, int& next)
{
    name.clear();
    for (int i = start + 1; i < end; ++i) {
        const char c = bytes.at(i);
        if (c != '"') {
            name += c;
            continue;
        }
        if (i + 1 < end && bytes.at(i + 1) == '"') {
            name += '"';
            ++i;
            continue;
        }
        if (i + 1 < end && !zlTextScan::isSeparator(bytes.at(i + 1)))
            return false;
        next = i + 1;
        return std::any_of(name.cbegin(), name.cend(),
                           [](char n) { return n == '"' || zlTextScan::isSeparator(n); });
    }
    return false;
}

// Splits at every run of blank, tab, "=", ",", CR and LF; the text ends at its first zero byte.
// A word in quotes that holds a separator or a quote is one name (the writer's form of such
// names); any other quote is an ordinary character, as in files of older versions. starts, when
// given, receives where each token starts in the bytes.
QList<QByteArray> projectTokens(const QByteArray& bytes, QVector<int>* starts = nullptr)
{
    QList<QByteArray> tokens;
    const int end = bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0');
    QByteArray name;
    int i = 0;
    while (i < end) {
        if (zlTextScan::isSeparator(bytes.at(i))) {
            ++i;
            continue;
        }
        int next = 0;
        if (starts)
            starts->append(i);
        if (bytes.at(i) == '"' && quotedName(bytes, i, end, name, next)) {
            tokens.append(name);
            i = next;
            continue;
        }
        const int start = i;
        while (i < end && !zlTextScan::isSeparator(bytes.at(i)))
            ++i;
        tokens.append(bytes.mid(start, i - start));
    }
    return tokens;
}

// A name as the reader takes it back whole: between quotes, its quotes doubled, when it holds a
// separator or starts with a quote; as it is otherwise.
QString projectWord(const QString& name)
{
    const bool plain =
        !name.startsWith(QLatin1Char('"')) && std::none_of(name.cbegin(), name.cend(), [](QChar c) {
            return c.unicode() < 128 && zlTextScan::isSeparator(static_cast<char>(c.unicode()));
        });
    if (plain)
        return name;
    QString quoted = name;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The token stream of the reader; reading past the end is noticed, never performed. Its numbers
// are read through the fields of the text, where each token starts at its place in starts.
class TokenStream
{
  public:
    TokenStream(const QList<QByteArray>& tokens, bool utf8, zlTextFields* fields = nullptr,
                const QVector<int>* starts = nullptr)
        : m_tokens(tokens), m_utf8(utf8), m_fields(fields), m_starts(starts)
    {
    }

    bool atEnd() const { return m_pos >= m_tokens.size(); }
    // The number of tokens taken or skipped so far.
    int position() const { return m_pos; }
    int left() const { return m_tokens.size() - m_pos; }
    // The token k places ahead (behind for negative k); empty outside the stream.
    QByteArray peek(int k = 0) const
    {
        const int i = m_pos + k;
        return i >= 0 && i < m_tokens.size() ? m_tokens.at(i) : QByteArray();
    }
    bool peekIs(const char* key, int k = 0) const { return k < left() && peek(k) == key; }
    bool peekHas(const char* key, int k = 0) const { return k < left() && peek(k).contains(key); }
    // The token k places ahead as text, in the encoding of the file.
    QString peekText(int k = 0) const { return decode(peek(k)); }
    // The next token as text; false at the end.
    bool take(QString& text)
    {
        if (atEnd())
            return false;
        text = decode(m_tokens.at(m_pos++));
        return true;
    }
    // The next token as a base-10 integer within [low, high]; false at the end, and when the
    // fields refuse it (the words are theirs then).
    bool takeInt(const char* field, int& value, int low = INT_MIN, int high = INT_MAX)
    {
        if (atEnd())
            return false;
        const qint64 at = line();
        return m_fields->toInt(QString::fromLatin1(m_tokens.at(m_pos++)), at, field, value, low, high);
    }
    // The next token as a float, refused by the fields as takeInt's.
    bool takeFloat(const char* field, float& value)
    {
        if (atEnd())
            return false;
        const qint64 at = line();
        return m_fields->toFloat(QString::fromLatin1(m_tokens.at(m_pos++)), at, field, value);
    }
    // The line of the token k places ahead; the last line after the end.
    qint64 line(int k = 0) const
    {
        const int i = qMin(m_pos + k, m_starts->size() - 1);
        return m_fields->lineAt(m_fields->textStart() + (i >= 0 ? m_starts->at(i) : 0));
    }
    void skip(int k = 1) { m_pos += k; }

  private:
    QString decode(const QByteArray& token) const
    {
        return m_utf8 ? QString::fromUtf8(token) : QString::fromLatin1(token);
    }

    const QList<QByteArray>& m_tokens;
    const bool m_utf8;
    zlTextFields* m_fields;
    const QVector<int>* m_starts;
    int m_pos = 0;
};

// A key of the project file's trailer (by containment, as the reader takes them).
bool isTrailerKey(const QByteArray& token)
{
    for (const char* key :
         {"FictitiousFixations", "FasteningMap", "FixtureInstalled", "CoordinateGrid", "FastenerHoleLinks",
          "InitGapStencil", "OperationStages", "QuadTolerance", "Stiffness"})
        if (token.contains(key))
            return true;
    return false;
}

bool isInteger(const QByteArray& token)
{
    bool ok = false;
    token.toInt(&ok);
    return ok;
}

// The text after the last "/".
QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether two folder names name one folder: the same text, or the same folder on the disk.
bool sameFolder(const QString& a, const QString& b)
{
    if (a == b || QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString real = QFileInfo(a).canonicalFilePath();
    return !real.isEmpty() && real == QFileInfo(b).canonicalFilePath();
}

// A fixed-part value "FixedPart<name>[_<suffix>]" reduced to the name.
QString fixedPartName(const QString& value)
{
    QString name = value;
    const int underscore = name.lastIndexOf(QLatin1Char('_'));
    if (underscore > 0)
        name.truncate(underscore);
    return name.mid(9);
}

QString number6(float value)
{
    return QString::number(static_cast<double>(value), 'g', 6);
}

} // namespace

int zlNetScene::readProjectFile(const QString& path)
{
    // Read bounded, as every text input: too large a file or too long a line says so.
    QByteArray bytes;
    if (!zlReadTextInputOrRefuse(targetOf(path), path, bytes))
        return zlLoadCannotOpenFile;
    const bool utf8 = bytes.startsWith(kUtf8Mark);
    if (utf8)
        bytes.remove(0, int(sizeof(kUtf8Mark)) - 1);
    QVector<int> starts;
    const QList<QByteArray> tokens = projectTokens(bytes, &starts);
    if (tokens.isEmpty()) {
        zlSetErrorFileName(path);
        zlSetErrorReason(QStringLiteral("the file is empty"));
        return zlLoadCannotOpenFile;
    }
    // Every number is checked as it is read (a refusal names the line and the field), and a file
    // that ends inside its last line was cut there.
    zlTextFields fields(path, bytes);
    TokenStream in(tokens, utf8, &fields, &starts);
    const QString endsEarly = QStringLiteral("the file ends too early");
    // A malformed file is refused where the reading stopped: the number the fields refused, the
    // word that is wrong, or the end.
    auto malformed = [&](int status, const QString& reason = QString()) {
        if (fields.refused())
            return fields.registered(status);
        if (reason == endsEarly || (reason.isEmpty() && in.atEnd()))
            fields.refuseFile(endsEarly);
        else if (!reason.isEmpty())
            fields.refuseLine(in.line(), reason);
        else
            fields.refuseLine(in.line(), QStringLiteral("wrong or unexpected \"%1\" at word %2")
                                             .arg(in.peekText())
                                             .arg(in.position() + 1));
        return fields.registered(status);
    };
    zlProjectDescription& d = project;
    if (!fields.endsWhole(zlLastLine::notCounted))
        return malformed(4);

    // Parts.
    if (!in.peekIs("NumParts"))
        return malformed(4);
    in.skip();
    int n = 0;
    if (!in.takeInt("NumParts", n, 0, maxParts))
        return malformed(4);
    if (!in.atEnd() && isInteger(in.peek())) {
        int id = 0;
        if (!in.takeInt("NumParts", id))
            return malformed(4);
        firstNewId = id;
    }
    for (int k = 0; k < n; ++k) {
        auto record = std::make_unique<zlPartGroup>();
        QString model;
        if (!in.take(record->name) || !in.take(model))
            return malformed(4);
        record->kind = zlGROUP_PART;
        record->index = k;
        if (in.peekHas(".lef")) {
            record->hasLines = true;
            in.skip();
        }
        if (in.peekIs("Free")) {
            record->mode = QStringLiteral("Free");
            freePart = k;
            in.skip();
        }
        if (in.peekIs("Rigid")) {
            record->mode = QStringLiteral("Rigid");
            in.skip();
        }
        d.partNames[k] = record->name;
        d.partPaths[k] = model;
        d.partFiles[k] = model;
        adoptGroup(std::move(record));
        d.partCount = k + 1;
    }
    d.partCount = n;

    // Assemblies and sub-areas: a record joins the list only once its block is complete.
    auto readGroups = [&](const char* countKey, int kind, int& count) {
        if (!in.peekIs(kind == zlGROUP_ASSEMBLY ? "AssemblyNumber" : "SubAreaNumber"))
            return malformed(4);
        in.skip();
        if (!in.takeInt(kind == zlGROUP_ASSEMBLY ? "AssemblyNumber" : "SubAreaNumber", count, 0))
            return malformed(4);
        for (int j = 0; j < count; ++j) {
            auto record = std::make_unique<zlPartGroup>();
            record->kind = kind;
            record->index = j;
            int m = 0;
            if (!in.take(record->name) || !in.peekIs(countKey))
                return malformed(4);
            in.skip();
            if (!in.takeInt(countKey, m, 0, qMax(0, in.left() - 1)))
                return malformed(4);
            for (int k = 0; k < m; ++k) {
                QString member;
                in.take(member);
                const int g = groupIndexByName(member);
                if (g >= 0)
                    record->members.append(g);
            }
            const int position = groups.size();
            for (int g : qAsConst(record->members)) {
                zlPartGroup* member = groups.at(g);
                (kind == zlGROUP_ASSEMBLY ? member->members : member->subAreas).append(position);
            }
            adoptGroup(std::move(record));
        }
        return 0;
    };
    int status = readGroups("NumPartsInAssembly", zlGROUP_ASSEMBLY, d.assemblyCount);
    if (status != 0)
        return status;
    status = readGroups("NumPartsInSubArea", zlGROUP_SUBAREA, d.subAreaCount);
    if (status != 0)
        return status;

    if (in.peekIs("MappingInfo"))
        in.skip(2);
    if (!in.peekIs("DispCalc") || !(in.peekIs("Absolute", 1) || in.peekIs("Relative", 1)))
        return malformed(4);
    d.absoluteDisplacements = in.peek(1) == "Absolute";
    in.skip(2);
    if (in.peekIs("BaseNetStructure"))
        in.skip(2);
    if (!in.peekIs("NetNumber"))
        return malformed(4);
    in.skip();
    int nets = 0;
    if (!in.takeInt("NetNumber", nets, 1))
        return malformed(4);
    d.netCount = nets;

    // Net blocks.
    int m = partCount();
    for (int i = 0; i < nets; ++i) {
        QString value;
        if (!in.peekIs("CalcNetStructure"))
            return malformed(4);
        in.skip();
        if (!in.take(value))
            return malformed(4);
        d.netStructureFiles.append(value);
        if (in.peekIs("NumMatrices")) {
            in.skip();
            if (!in.takeInt("NumMatrices", m, 0))
                return malformed(4);
        }
        int count = m;
        if (d.absoluteDisplacements) {
            for (qint64 pair = 0; pair < 2LL * m && !in.peekHas("InitialGap"); ++pair) {
                const QByteArray key = in.peek();
                in.skip();
                if (!in.take(value))
                    return malformed(4);
                if (key.contains("RigidityMatrix")) {
                    if (value.contains(QLatin1String("FixedPart"))) {
                        const int g = groupIndexByName(fixedPartName(value));
                        if (g >= 0 && !fixedParts.contains(g))
                            fixedParts.append(g);
                        --count;
                    } else if (value.contains(QLatin1String("_3D"))) {
                        d.rigidityMatrix3DFiles.append(value);
                        --count;
                    } else {
                        d.rigidityMatrixFiles.append(value);
                    }
                } else if (key.contains("NetFlex")) {
                    if (!value.contains(QLatin1String("FixedPart")))
                        d.netFlexFiles.append(value);
                } else {
                    return malformed(4);
                }
            }
        } else {
            if (in.left() < 2LL * m + 2)
                return malformed(4, endsEarly);
            for (int k = 0; k < m; ++k) {
                in.skip();
                in.take(value);
                d.bodyMatrixFiles.append(value);
            }
            in.skip();
            in.take(value);
            d.rigidityMatrixFiles.append(value);
        }
        // More fixed parts and 3D matrices than matrices announced.
        if (count < 0)
            return malformed(
                4, QStringLiteral("more fixed parts and 3D matrices are named than matrices announced"));
        netMatrixCounts.append(count);
        if (!in.peekIs("InitialGap"))
            return malformed(4);
        if (in.left() < 2)
            return malformed(4, endsEarly);
        in.skip();
        in.take(value);
        d.initialGapFiles.append(value);
        while (in.peekHas("MonitorMatrix")) {
            in.skip();
            if (!in.take(value))
                return malformed(4);
            d.monitorMatrixFiles.append(value);
        }
        while (in.peekHas("GravityMatrix")) {
            in.skip();
            if (!in.take(value))
                return malformed(4);
            d.gravityMatrixFiles.append(value);
        }
    }

    // Trailer: keys by containment, an unknown token skipped alone.
    d.fictitiousFixationsFile.clear();
    d.fastenerHoleLinksFile.clear();
    while (!in.atEnd()) {
        const QByteArray key = in.peek();
        QString* target = nullptr;
        if (key.contains("FictitiousFixations"))
            target = &d.fictitiousFixationsFile;
        else if (key.contains("FasteningMap"))
            target = &d.fasteningMapFile;
        else if (key.contains("FixtureInstalled"))
            target = &d.fixtureInstalledFile;
        else if (key.contains("CoordinateGrid"))
            target = &d.coordinateGridFile;
        else if (key.contains("FastenerHoleLinks"))
            target = &d.fastenerHoleLinksFile;
        else if (key.contains("InitGapStencil"))
            target = &d.initGapStencilFile;
        else if (key.contains("OperationStages"))
            target = &d.operationStagesFile;
        in.skip();
        if (target) {
            if (!in.take(*target))
                return malformed(4);
        } else if (key.contains("QuadTolerance")) {
            // x, then y and z (10 and 1 when the tokens end or a key of the trailer follows).
            const float defaults[3] = {0.0f, 10.0f, 1.0f};
            for (int k = 0; k < 3; ++k) {
                quadTolerance[k] = defaults[k];
                if (k > 0 && (in.atEnd() || isTrailerKey(in.peek())))
                    continue;
                if (!in.takeFloat("QuadTolerance", quadTolerance[k]))
                    return malformed(4);
            }
        } else if (key.contains("Stiffness")) {
            if (!in.takeFloat("Stiffness", stiffness))
                return malformed(4);
        }
    }

    // Every net's matrix count must be backed by files.
    int matrixTotal = 0;
    for (int c : qAsConst(netMatrixCounts))
        matrixTotal += c;
    if (d.absoluteDisplacements && matrixTotal > d.rigidityMatrixFiles.size())
        return malformed(3, QStringLiteral("more rigidity matrices are announced than files are named"));

    // Values are names relative to the project folder.
    int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        slash = path.lastIndexOf(QLatin1Char('\\'));
    const QString folder = path.left(slash + 1);
    d.namesFolder = folder;
    auto prefixAll = [&](QStringList& list) {
        for (QString& s : list)
            s.prepend(folder);
    };
    auto prefixRange = [&](QStringList& list, int first, int count) {
        for (int k = first; k < first + count && k < list.size(); ++k)
            if (k >= 0)
                list[k].prepend(folder);
    };
    for (int k = 0; k < n; ++k)
        d.partPaths[k].prepend(folder);
    d.coordinateGridFile.prepend(folder);
    prefixAll(d.netStructureFiles);
    prefixAll(d.initialGapFiles);
    int first = 0;
    for (int i = 0; i < netMatrixCounts.size(); ++i) {
        const int count = netMatrixCounts.at(i);
        if (d.absoluteDisplacements) {
            prefixRange(d.rigidityMatrixFiles, first, count);
            prefixRange(d.netFlexFiles, first, count);
            prefixRange(d.rigidityMatrix3DFiles, first, count);
        } else {
            prefixRange(d.bodyMatrixFiles, first, count);
            prefixRange(d.rigidityMatrixFiles, i, 1);
        }
        first += count;
    }
    prefixAll(d.monitorMatrixFiles);
    prefixAll(d.gravityMatrixFiles);
    d.fasteningMapFile.prepend(folder);
    d.fixtureInstalledFile.prepend(folder);
    for (QString* s : {&d.fictitiousFixationsFile, &d.fastenerHoleLinksFile, &d.initGapStencilFile,
                       &d.operationStagesFile})
        if (!s->isEmpty())
            s->prepend(folder);
    return 0;
}

QStringList zlNetScene::namedSideFiles(const zlProjectFolder& folder, const QString& path)
{
    // Read as a found file, through the folder held: a project file is small, and a pipe or device
    // of its name stops nothing.
    QByteArray bytes;
    if (zlReadFoundFile(zlInputTargetIn(folder, path), zlLINKS_FOLLOWED, 64 << 20, bytes) != zlFOUND_READ)
        return QStringList();
    const bool utf8 = bytes.startsWith(kUtf8Mark);
    if (utf8)
        bytes.remove(0, int(sizeof(kUtf8Mark)) - 1);
    const QList<QByteArray> tokens = projectTokens(bytes);
    TokenStream in(tokens, utf8);
    QStringList names;
    // The keys of the files a save writes, by containment as the reader takes the trailer's, each
    // followed by its value.
    while (!in.atEnd()) {
        const QByteArray key = in.peek();
        in.skip();
        QString value;
        if (zlIsSavedKey(key) && in.take(value) && !fileNameOf(value).isEmpty()) {
            // A file in a sub-folder is written there, as the folder's resolver reaches it; one named
            // outside goes into the folder.
            const bool inFolder = !QDir::isAbsolutePath(value);
            const zlReach reached = inFolder ? folder.reach(value) : zlReach();
            names << (inFolder && reached.kind == zlREACH_WITHIN ? reached.name : fileNameOf(value));
        }
    }
    return names;
}

int zlNetScene::writeProjectFile(const zlFileTarget& target, const zlSavedNames& saved) const
{
    const zlProjectDescription& d = project;
    // Written into the folder it was read from, an input keeps the name the project file gave it
    // (a sub-folder, "../", a name of its own), and one the window took from outside the folder
    // since (a coordinate grid loaded) is named where it lies, relative to the folder; otherwise it
    // is named by its file name, as a save as copies it. The files the save writes are named below
    // the folder it writes them in.
    const QString& folder = saved.keptFolder();
    const bool asRead = !folder.isEmpty() && !d.namesFolder.isEmpty() && sameFolder(d.namesFolder, folder);
    auto inputName = [&](const QString& file) {
        if (!asRead || file.isEmpty())
            return fileNameOf(file);
        return file.startsWith(d.namesFolder) ? file.mid(d.namesFolder.size())
                                              : zlNameFromFolder(d.namesFolder, file);
    };
    auto savedName = [&folder](const QString& file) {
        return !folder.isEmpty() && file.startsWith(folder) ? file.mid(folder.size()) : fileNameOf(file);
    };
    QString t;
    auto line = [&t](const QString& text) {
        t += text;
        t += QLatin1String("\r\n");
    };
    auto keyLine = [&](const QString& key, const QString& value) {
        line(key + QStringLiteral(" = ") + value);
    };
    auto nameLine = [&](const QString& key, const QString& name) { keyLine(key, projectWord(name)); };
    auto groupName = [&](int g) { return g >= 0 && g < groups.size() ? groups.at(g)->name : QString(); };

    const int n = qBound(0, d.partCount, static_cast<int>(maxParts));
    line(QStringLiteral("NumParts = %1, %2").arg(n).arg(firstNewId));
    for (int k = 0; k < n; ++k) {
        const zlPartGroup* record =
            k < groups.size() && groups.at(k)->kind == zlGROUP_PART ? groups.at(k) : nullptr;
        const QString model =
            asRead && !d.partFiles[k].isEmpty() ? d.partFiles[k] : fileNameOf(d.partPaths[k]);
        QString text = projectWord(d.partNames[k]) + QLatin1Char(' ') + projectWord(model);
        if (record && record->hasLines) {
            // The reader knows the line file only by ".lef" in its name.
            QString lines = model;
            lines.replace(QLatin1String(".stl"), QLatin1String(".lef"));
            if (lines.contains(QLatin1String(".lef")))
                text += QLatin1Char(' ') + projectWord(lines);
        }
        if (freePart == k || (record && record->mode == QLatin1String("Free")))
            text += QStringLiteral(" Free");
        if (record && record->mode == QLatin1String("Rigid"))
            text += QStringLiteral(" Rigid");
        line(text);
    }
    line(QString());

    auto writeGroups = [&](const char* countKey, const char* memberKey, int kind, int count) {
        line(QStringLiteral("%1 = %2").arg(QLatin1String(countKey)).arg(count));
        for (int j = 0; j < count; ++j) {
            const zlPartGroup* record = nullptr;
            for (const zlPartGroup* g : groups)
                if (g->kind == kind && g->index == j) {
                    record = g;
                    break;
                }
            if (!record)
                continue;
            line(projectWord(record->name));
            line(QStringLiteral("%1 = %2").arg(QLatin1String(memberKey)).arg(record->members.size()));
            QString names;
            for (int g : record->members)
                names += projectWord(groupName(g)) + QStringLiteral(", ");
            line(names);
        }
    };
    writeGroups("AssemblyNumber", "NumPartsInAssembly", zlGROUP_ASSEMBLY, d.assemblyCount);
    writeGroups("SubAreaNumber", "NumPartsInSubArea", zlGROUP_SUBAREA, d.subAreaCount);
    keyLine(QStringLiteral("DispCalc"),
            d.absoluteDisplacements ? QStringLiteral("Absolute") : QStringLiteral("Relative"));
    keyLine(QStringLiteral("NetNumber"), QString::number(d.netCount));

    // Each net writes its own slice of the matrix lists, as the reader counted them.
    const int bodies = partCount();
    const int fixedCount = fixedParts.size();
    const bool with3D = !d.rigidityMatrix3DFiles.isEmpty();
    auto entry = [&inputName](const QStringList& list, int k) {
        return k >= 0 && k < list.size() ? inputName(list.at(k)) : QString();
    };
    const int monitorSlice = d.netCount > 0 ? d.monitorMatrixFiles.size() / d.netCount : 0;
    int first = 0;
    int gravityWritten = 0;
    for (int i = 0; i < d.netCount; ++i) {
        const int count = i < netMatrixCounts.size() ? netMatrixCounts.at(i) : bodies;
        const bool lastNet = i == d.netCount - 1;
        nameLine(QStringLiteral("CalcNetStructure"), entry(d.netStructureFiles, i));
        if (d.absoluteDisplacements) {
            keyLine(QStringLiteral("NumMatrices"), QString::number((count + fixedCount) * (with3D ? 2 : 1)));
            for (int pass = 0; pass < (with3D ? 2 : 1); ++pass) {
                const QStringList& files = pass == 0 ? d.rigidityMatrixFiles : d.rigidityMatrix3DFiles;
                for (int j = 1; j <= count; ++j)
                    if (first + j - 1 < files.size())
                        nameLine(QStringLiteral("RigidityMatrix%1").arg(j), entry(files, first + j - 1));
                // The reader cuts the value at its last "_": the suffix keeps a name that
                // holds "_" whole.
                for (int j = 1; j <= fixedCount; ++j)
                    nameLine(QStringLiteral("RigidityMatrix%1").arg(count + j),
                             QStringLiteral("FixedPart") + groupName(fixedParts.at(j - 1)) +
                                 QLatin1Char('_') + QString::number(j));
            }
            for (int j = 1; j <= count; ++j)
                if (first + j - 1 < d.netFlexFiles.size())
                    nameLine(QStringLiteral("NetFlex%1").arg(j), entry(d.netFlexFiles, first + j - 1));
        } else {
            keyLine(QStringLiteral("NumMatrices"), QString::number(count));
            for (int j = 1; j <= count; ++j)
                nameLine(QStringLiteral("BodyMatrix%1").arg(j), entry(d.bodyMatrixFiles, first + j - 1));
            nameLine(QStringLiteral("RigidityMatrix"), entry(d.rigidityMatrixFiles, i));
        }
        nameLine(QLatin1String(zlSavedKeyRowOf(zlSAVED_INITIAL_GAP).key),
                 savedName(saved.of(zlSAVED_INITIAL_GAP).value(i)));
        // Monitor files are shared out in equal slices; what is left over stays with the last
        // net, so that the list reads back in its order.
        const int monitorEnd = lastNet ? d.monitorMatrixFiles.size() : (i + 1) * monitorSlice;
        for (int k = i * monitorSlice; k < monitorEnd; ++k)
            nameLine(QStringLiteral("MonitorMatrix"), entry(d.monitorMatrixFiles, k));
        const int gravityEnd =
            lastNet ? d.gravityMatrixFiles.size() : qMin(first + count, d.gravityMatrixFiles.size());
        for (; gravityWritten < gravityEnd; ++gravityWritten)
            nameLine(QStringLiteral("GravityMatrix"), entry(d.gravityMatrixFiles, gravityWritten));
        first += count;
    }

    // The keys of the trailer that name the files the save writes, in the table's order.
    for (int k = 0; k < zlSAVED_KEY_COUNT; ++k) {
        const zlSavedKeyRow& row = zlSavedKeyRowOf(zlSavedKey(k));
        if (!row.netNames)
            for (const QString& file : saved.of(zlSavedKey(k)))
                nameLine(QLatin1String(row.key), savedName(file));
    }
    if (!d.fictitiousFixationsFile.isEmpty())
        nameLine(QStringLiteral("FictitiousFixations"), inputName(d.fictitiousFixationsFile));
    if (stiffness != 0.0f)
        keyLine(QStringLiteral("Stiffness"), number6(stiffness));
    if (fileNameOf(d.coordinateGridFile).size() > 1)
        nameLine(QStringLiteral("CoordinateGrid"), inputName(d.coordinateGridFile));
    keyLine(QStringLiteral("QuadTolerance"), number6(quadTolerance[0]) + QLatin1Char(' ') +
                                                 number6(quadTolerance[1]) + QLatin1Char(' ') +
                                                 number6(quadTolerance[2]));

    // Latin-1 as always when it holds every name; otherwise UTF-8 behind its mark, so that a
    // Cyrillic or CJK name reads back as written.
    const bool latin1 = std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() < 256; });
    return zlWriteWholeFile(target, latin1 ? t.toLatin1() : kUtf8Mark + t.toUtf8(), nullptr, zlWRITE_SYNCED)
               ? 0
               : zlLoadCannotOpenFile;
}
