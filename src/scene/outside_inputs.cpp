// The inputs of a project found outside its folder, and the open's words about them.
#include "scene/outside_inputs.h"

#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/project_folder.h"
#include "foundation/shown_text.h"
#include "scene/net_scene.h"

#include <QDir>
#include <QFileInfo>

// Works out which files a project reads from outside its own folder and puts that into words for
// the user. At an open, the names the scene would read are gathered, narrowed to existing files
// that the held folder's resolver places outside, and turned into one log line and one warning
// box. After a save, the same wording of names serves a longer report built from the lists the
// caller passes in. Nothing here changes the scene or any file.
QStringList zlProjectReadFiles(const zlNetScene& scene, const QString& projectPath)
{
    const zlProjectDescription& d = scene.project;
    QStringList files = scene.partModelFiles() + scene.projectInputFiles();
    files << d.fixtureInstalledFile << d.fasteningMapFile << d.fastenerHoleLinksFile << d.initGapStencilFile
          << d.operationStagesFile;
    // No field of the description names the library, so its path is built as readProjectLibrary
    // builds it: "/work/a/plan.prj" gives "/work/a/fixlib.dat". Without a slash, lastIndexOf gives
    // -1, the prefix is empty and the bare name is left.
    files << projectPath.left(projectPath.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("fixlib.dat");
    // The first mention keeps its place. Names are compared as text, so two spellings of one file
    // both stay.
    QStringList once;
    for (const QString& file : qAsConst(files))
        if (!file.isEmpty() && !once.contains(file))
            once << file;
    return once;
}

// Names come back in the order and spelling given, not resolved, so that zlInputInWords can still
// shorten them.
QStringList zlFilesOutsideFolder(const zlProjectFolder& folder, const QStringList& files)
{
    QStringList outside;
    for (const QString& file : files) {
        // Only what is read counts: a missing name, or one of a folder, reads nothing from outside.
        // What is outside is what the folder's resolver leaves: a name out of the folder, a link
        // that leads out of it (back in by another way, too: the folder's copy would not have it).
        if (QFileInfo(file).isFile() && zlReachOfName(folder, file).kind == zlREACH_OUT)
            outside << file;
    }
    return outside;
}

// With the names folder "/work/a/", the file "/work/a/in/x.dat" is shown as "in/x.dat"; if that is
// a link, the file it leads to follows in brackets.
QString zlInputInWords(const zlNetScene& scene, const QString& file)
{
    const QString& folder = scene.project.namesFolder;
    const QString named = !folder.isEmpty() && file.startsWith(folder) ? file.mid(folder.size()) : file;
    // This is empty for a file that does not exist, so a missing input is shown by its name alone.
    const QString real = QFileInfo(file).canonicalFilePath();
    return real.isEmpty() || real == named
               ? zlQuotedName(named)
               : zlQuotedName(named) + QStringLiteral(" (") + zlQuotedName(real) + ')';
}

// openProject calls this after it has let go of the folder's lock, so an unanswered box keeps no
// save waiting.
void zlTellInputsOutsideFolder(const zlNetScene& scene, const QString& projectPath)
{
    const std::shared_ptr<zlProjectFolder>& held = scene.heldFolder();
    if (!held)
        return;
    const QString folder = QFileInfo(projectPath).absolutePath();
    const QStringList outside = zlFilesOutsideFolder(*held, zlProjectReadFiles(scene, projectPath));
    if (outside.isEmpty())
        return;
    QStringList lines;
    for (const QString& file : outside)
        lines << zlInputInWords(scene, file);
    // Both names are filled in by one arg call, and the list is added afterwards, so a "%2" within
    // a file name stays as it is.
    const QString text = QStringLiteral("The project %1 reads these files from outside its folder %2:\n")
                             .arg(zlQuotedName(projectPath), zlQuotedName(QDir::cleanPath(folder))) +
                         lines.join(QLatin1Char('\n'));
    zlProgramLog().writeLine(text);
    zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Files outside the project folder"), text);
}

// Each list that has something to tell becomes one paragraph. The text of into is inserted as
// given, unlike the folder, so the caller passes it ready to be shown.
void zlTellOutsideSaved(const zlNetScene& scene, const QString& title, const QString& into,
                        const zlOutsideSaved& saved)
{
    const QString folder = zlQuotedName(QDir::cleanPath(scene.project.namesFolder));
    QStringList parts;
    if (!saved.copied.isEmpty()) {
        QStringList lines;
        for (const auto& item : saved.copied)
            lines << zlInputInWords(scene, item.first) + QStringLiteral(" as ") + zlQuotedName(item.second);
        parts << QStringLiteral(
                     "These files from outside the folder %1 of the project were copied into %2:\n")
                         .arg(folder, into) +
                     lines.join(QLatin1Char('\n'));
    }
    if (!saved.written.isEmpty()) {
        QStringList lines;
        for (const zlOutsideSaved::Written& item : saved.written)
            lines << item.key + QStringLiteral(", which named ") + zlInputInWords(scene, item.input) +
                         (item.unread ? QStringLiteral(", not read at the open,") : QStringLiteral(",")) +
                         QStringLiteral(" now names ") + zlQuotedName(item.now);
        parts << QStringLiteral("These keys named files from outside the folder %1 of the project; each now "
                                "names a file written from the window's state into %2, and the file "
                                "outside was left as it was:\n")
                         .arg(folder, into) +
                     lines.join(QLatin1Char('\n'));
    }
    if (!saved.keptOutside.isEmpty()) {
        QStringList lines;
        for (const auto& item : saved.keptOutside)
            lines << zlQuotedName(item.first) + QStringLiteral(" (") + zlQuotedName(item.second) + ')';
        parts << QStringLiteral("These files from outside the folder %1 of the project are named where they "
                                "lie, not copied into %2:\n")
                         .arg(folder, into) +
                     lines.join(QLatin1Char('\n'));
    }
    // A file that no longer exists is dropped here, since this paragraph speaks only of files
    // still standing outside.
    QStringList unread;
    for (const QString& file : saved.notCopied)
        if (QFileInfo::exists(file))
            unread << zlInputInWords(scene, file);
    if (!unread.isEmpty())
        parts << QStringLiteral("These files from outside the folder %1 of the project were not read at the "
                                "open and are not copied into %2:\n")
                         .arg(folder, into) +
                     unread.join(QLatin1Char('\n'));
    QStringList missing;
    for (const QString& file : saved.missing)
        missing << zlInputInWords(scene, file);
    if (!missing.isEmpty())
        parts << QStringLiteral("These files the project names are missing and were left out of %1, which "
                                "opens without them as the project does:\n")
                         .arg(into) +
                     missing.join(QLatin1Char('\n'));
    // With no paragraph there is neither a log line nor a box.
    if (parts.isEmpty())
        return;
    const QString text = parts.join(QStringLiteral("\n"));
    zlProgramLog().writeLine(text + QStringLiteral("\r\n"));
    zlCurrentHost()->message(zlMESSAGE_WARNING, title, text);
}
