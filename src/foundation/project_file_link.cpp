// Following a link to the project file part by part, so that what it names is known to lie in the
// project's folder, through real sub-folders only, before anything is written there.
#include "foundation/project_file_link.h"

#include "foundation/project_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>

namespace
{

// How one step of a link's text turned out.
enum Step { STEP_INSIDE, STEP_OUTSIDE, STEP_MISSING };

// Takes the link's text, part by part, from the parts of the link's own folder below the project's
// folder: ".." goes up a part, never above the project's folder, and every part that something
// follows must be a real folder there (a link to a folder may lead anywhere).
Step follow(const QString& folder, const QString& text, QStringList& parts)
{
    QStringList steps;
    if (text.startsWith(QLatin1Char('/'))) {
        // An absolute link stays inside when it names the folder by the path that reached it.
        const QString prefix = folder == QStringLiteral("/") ? folder : folder + QLatin1Char('/');
        if (!text.startsWith(prefix))
            return STEP_OUTSIDE;
        parts.clear();
        steps = text.mid(prefix.size()).split(QLatin1Char('/'));
    } else {
        parts.removeLast();
        steps = text.split(QLatin1Char('/'));
    }
    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        if (step.isEmpty() || step == QStringLiteral("."))
            continue;
        if (step == QStringLiteral("..")) {
            if (parts.isEmpty())
                return STEP_OUTSIDE;
            parts.removeLast();
            continue;
        }
        parts.append(step);
        if (i + 1 == steps.size())
            break;
        struct stat status = {};
        if (!zlStatInFolder(folder + QLatin1Char('/') + parts.join(QLatin1Char('/')), status))
            return errno == ENOENT ? STEP_MISSING : STEP_OUTSIDE;
        if (!S_ISDIR(status.st_mode))
            return STEP_OUTSIDE;
    }
    return parts.isEmpty() ? STEP_MISSING : STEP_INSIDE;
}

} // namespace

bool zlProjectFileWithin(const QString& projectFile, QString& within, QString* reached)
{
    const QString path = zlCleanPath(projectFile);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
    within = path.mid(slash + 1);
    if (reached)
        reached->clear();
    QStringList parts{within};
    // As many links as the system follows in one name.
    for (int depth = 0; depth < 40; ++depth) {
        const QString name = folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                             parts.join(QLatin1Char('/'));
        const QByteArray text = zlReadLinkInFolder(name);
        if (text.isEmpty()) {
            // No link: the file the path reaches is the one of this name.
            if (errno == EINVAL || errno == ENOENT)
                within = parts.join(QLatin1Char('/'));
            return true;
        }
        const QString link = QFile::decodeName(text);
        switch (follow(folder, link, parts)) {
        case STEP_INSIDE:
            continue;
        case STEP_MISSING:
            return true;
        case STEP_OUTSIDE:
            if (reached) {
                *reached = QFileInfo(path).canonicalFilePath();
                if (reached->isEmpty())
                    *reached =
                        QDir::cleanPath(link.startsWith(QLatin1Char('/'))
                                            ? link
                                            : QFileInfo(name).absolutePath() + QLatin1Char('/') + link);
            }
            return false;
        }
    }
    return true;
}
