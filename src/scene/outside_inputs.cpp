// The inputs of a project found outside its folder, and the open's words about them.
#include "scene/outside_inputs.h"

#include "foundation/host.h"
#include "foundation/log.h"
#include "scene/net_scene.h"

#include <QDir>
#include <QFileInfo>

QStringList zlProjectReadFiles(const zlNetScene& scene, const QString& projectPath)
{
    const zlProjectDescription& d = scene.project;
    QStringList files = scene.partModelFiles() + scene.projectInputFiles();
    files << d.fixtureInstalledFile << d.fasteningMapFile << d.fastenerHoleLinksFile << d.initGapStencilFile
          << d.operationStagesFile;
    files << projectPath.left(projectPath.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("fixlib.dat");
    QStringList once;
    for (const QString& file : qAsConst(files))
        if (!file.isEmpty() && !once.contains(file))
            once << file;
    return once;
}

QStringList zlFilesOutsideFolder(const QStringList& files, const QString& folder)
{
    QString inside = QFileInfo(folder).canonicalFilePath();
    if (inside.isEmpty())
        return QStringList();
    if (!inside.endsWith(QLatin1Char('/')))
        inside += QLatin1Char('/');
    QStringList outside;
    for (const QString& file : files) {
        // Only what is read counts: a missing name, or one of a folder, reads nothing from outside.
        const QFileInfo info(file);
        if (!info.isFile())
            continue;
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty() && !real.startsWith(inside))
            outside << file;
    }
    return outside;
}

QString zlInputInWords(const zlNetScene& scene, const QString& file)
{
    const QString& folder = scene.project.namesFolder;
    const QString named = !folder.isEmpty() && file.startsWith(folder) ? file.mid(folder.size()) : file;
    const QString real = QFileInfo(file).canonicalFilePath();
    return real.isEmpty() || real == named ? named : named + QStringLiteral(" (") + real + ')';
}

void zlTellInputsOutsideFolder(const zlNetScene& scene, const QString& projectPath)
{
    const QString folder = QFileInfo(projectPath).absolutePath();
    const QStringList outside = zlFilesOutsideFolder(zlProjectReadFiles(scene, projectPath), folder);
    if (outside.isEmpty())
        return;
    QStringList lines;
    for (const QString& file : outside)
        lines << zlInputInWords(scene, file);
    const QString text = QStringLiteral("The project %1 reads these files from outside its folder %2:\n")
                             .arg(projectPath, QDir::cleanPath(folder)) +
                         lines.join(QLatin1Char('\n'));
    zlProgramLog().writeLine(text);
    zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Files outside the project folder"), text);
}
