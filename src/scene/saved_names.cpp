// The table of the project file's keys that name the files a save writes, and the names each save
// gives those files.
#include "scene/saved_names.h"

#include "foundation/project_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

namespace
{

struct Row {
    zlSavedKey id;
    zlSavedKeyRow row;
};

// In the order of zlSavedKey, which is the writer's.
constexpr Row kRows[] = {
    {zlSAVED_INITIAL_GAP,
     {"InitialGap", "_initgap%1.dat", "_initgap%1.dat", nullptr, &zlProjectDescription::initialGapFiles}},
    {zlSAVED_FASTENING_MAP,
     {"FasteningMap", "_fastmap.dat", "_fastmap.dat", &zlProjectDescription::fasteningMapFile, nullptr}},
    {zlSAVED_FIXTURES,
     {"FixtureInstalled", "_fixinst.dat", "_fixinst.dat", &zlProjectDescription::fixtureInstalledFile,
      nullptr}},
    // Unnamed, the links get the name their writer gives them by itself.
    {zlSAVED_LINKS,
     {"FastenerHoleLinks", "_fasthole.dat", "_fastHole.dat", &zlProjectDescription::fastenerHoleLinksFile,
      nullptr}},
    // A stencil goes along under its own file name; a project without one gets none.
    {zlSAVED_STENCIL,
     {"InitGapStencil", nullptr, nullptr, &zlProjectDescription::initGapStencilFile, nullptr}},
    {zlSAVED_STAGES,
     {"OperationStages", "_stages.bin", "_stages.bin", &zlProjectDescription::operationStagesFile, nullptr}},
};

constexpr bool rowsInOrder()
{
    for (int k = 0; k < zlSAVED_KEY_COUNT; ++k)
        if (kRows[k].id != k)
            return false;
    return sizeof(kRows) / sizeof(kRows[0]) == zlSAVED_KEY_COUNT;
}
static_assert(rowsInOrder(), "one row for each saved key, in the order of zlSavedKey");

// What the files of a project file are named after: its file name less its extension.
QString baseOf(const QString& projectFile)
{
    const QString file = zlFileNamePartOf(projectFile);
    return file.left(qMax(0, file.size() - 4));
}

// The names read for the key: one a net, or the one name, empty when the project names none.
QStringList givenNames(const zlProjectDescription& project, const zlSavedKeyRow& row)
{
    if (!row.netNames)
        return QStringList(project.*row.name);
    QStringList names = project.*row.netNames;
    while (names.size() < project.netCount)
        names.append(QString());
    return names.mid(0, project.netCount);
}

// The name a save in place keeps of one given (a full name as the reader made it), empty when it
// names no file. Where the name leads is the folder's resolver's to say, links and ".." taken part
// by part as the open took them: the file the open read is the file the save writes.
QString keptName(const zlProjectDescription& project, const QString& given, const QString& folder,
                 const zlProjectFolder* held)
{
    // A key without a value reads as the bare project folder: no file name, so none.
    const QString file = zlFileNamePartOf(given);
    if (file.isEmpty())
        return QString();
    const QString& home = project.namesFolder;
    const QString relative = !home.isEmpty() && given.startsWith(home) ? given.mid(home.size()) : file;
    if (relative != file && held && !QDir::isAbsolutePath(relative)) {
        const zlReach reached = held->reach(relative);
        const QString parent = reached.name.left(qMax(0, reached.name.lastIndexOf(QLatin1Char('/'))));
        struct stat standing = {};
        if (reached.kind == zlREACH_WITHIN && held->status(parent, standing) && S_ISDIR(standing.st_mode))
            return folder + reached.name;
    }
    return folder + file;
}

} // namespace

QString zlFolderPartOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString zlFileNamePartOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString zlNameFromFolder(const QString& folder, const QString& file)
{
    // Both by their real folders where they are there: the open climbs out of the real folder.
    auto real = [](const QString& name) {
        const QString canonical = QFileInfo(name).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(name) : canonical;
    };
    const QString within = real(QFileInfo(file).absolutePath()) + QLatin1Char('/') + zlFileNamePartOf(file);
    return QDir(real(folder)).relativeFilePath(within);
}

const zlSavedKeyRow& zlSavedKeyRowOf(zlSavedKey key)
{
    return kRows[key].row;
}

QString zlSavedFileName(const QString& base, const char* form, int net)
{
    QString name = QString::fromLatin1(form);
    name.replace(QLatin1String("%1"), QString::number(net));
    return base + name;
}

zlSavedNames zlSavedNames::inPlace(const zlProjectDescription& project, const QString& named,
                                   const zlProjectFolder* held, const QStringList& untouched)
{
    zlSavedNames names;
    names.m_keptFolder = zlFolderPartOf(named);
    const QString base = baseOf(named);
    // Two keys (or two nets) that name one file would have one write over the other.
    QSet<QString> taken;
    for (int k = 0; k < zlSAVED_KEY_COUNT; ++k) {
        const zlSavedKeyRow& row = kRows[k].row;
        const QStringList given = givenNames(project, row);
        for (int i = 0; i < given.size(); ++i) {
            const QString missing =
                row.missingName ? names.m_keptFolder + zlSavedFileName(base, row.missingName, i) : QString();
            QString name = untouched.contains(given.at(i))
                               ? given.at(i)
                               : keptName(project, given.at(i), names.m_keptFolder, held);
            if (name.isEmpty() || (taken.contains(QDir::cleanPath(name)) && !missing.isEmpty()))
                name = missing;
            if (name.isEmpty())
                continue;
            taken.insert(QDir::cleanPath(name));
            names.m_files[k].append(name);
        }
    }
    return names;
}

zlSavedNames zlSavedNames::saveAs(const zlProjectDescription& project, const QString& named,
                                  const QStringList& untouched)
{
    zlSavedNames names;
    const QString folder = zlFolderPartOf(named);
    const QString base = baseOf(named);
    for (int k = 0; k < zlSAVED_KEY_COUNT; ++k) {
        const zlSavedKeyRow& row = kRows[k].row;
        const QStringList given = givenNames(project, row);
        for (int i = 0; i < given.size(); ++i) {
            if (row.saveAsName)
                names.m_files[k].append(folder + zlSavedFileName(base, row.saveAsName, i));
            else if (!zlFileNamePartOf(given.at(i)).isEmpty() && !untouched.contains(given.at(i)))
                names.m_files[k].append(folder + zlFileNamePartOf(given.at(i)));
        }
    }
    return names;
}

QStringList zlSavedNames::all() const
{
    QStringList names;
    for (const QStringList& files : m_files)
        names += files;
    return names;
}

void zlSavedNames::giveTo(zlProjectDescription& project) const
{
    for (int k = 0; k < zlSAVED_KEY_COUNT; ++k) {
        const zlSavedKeyRow& row = kRows[k].row;
        if (row.netNames)
            project.*row.netNames = m_files[k];
        else
            project.*row.name = m_files[k].value(0);
    }
}

bool zlIsSavedKey(const QByteArray& word)
{
    for (const Row& r : kRows)
        if (word.contains(r.row.key))
            return true;
    return false;
}

QRegularExpression zlTableNames(const QString& base)
{
    QStringList forms;
    for (const Row& r : kRows)
        for (const char* form : {r.row.saveAsName, r.row.missingName})
            if (form) {
                // "%1" stands for any net's index.
                const QStringList parts = QString::fromLatin1(form).split(QStringLiteral("%1"));
                QString pattern = QRegularExpression::escape(base + parts.at(0));
                for (int k = 1; k < parts.size(); ++k)
                    pattern += QStringLiteral("[0-9]+") + QRegularExpression::escape(parts.at(k));
                forms << pattern;
            }
    return QRegularExpression(QRegularExpression::anchoredPattern(forms.join(QLatin1Char('|'))));
}
