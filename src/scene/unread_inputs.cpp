// The open's one box on the side inputs of a project that exist but cannot be read, or whose
// reader refused what they hold: each is named with its reason, and the open goes on without it.
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "scene/net_scene.h"
#include "scene/outside_inputs.h"

#include <QFile>

#include <sys/stat.h>

void zlNetScene::noteInputNotRead(const QString& name)
{
    if (!inputsNotRead.contains(name))
        inputsNotRead << name;
    const QString words = zlErrorFileName() == name ? zlErrorReason() : QString();
    if (!words.isEmpty())
        inputsRefused.insert(name, words);
}

void zlNetScene::tellUnreadInputs()
{
    QStringList names = inputsNotRead;
    const QHash<QString, QString> refused = inputsRefused;
    inputsRefused.clear();
    unreadAtOpen.clear();
    // The library falls back to the built-in one without a word when the project's own cannot be
    // read: the one box names it too, with the reason the open's own read of it found.
    const QString& library = openedLibrary.file;
    if (!library.isEmpty() && !names.contains(library))
        names << library;
    inputsNotRead.clear();
    QStringList lines;
    for (const QString& name : qAsConst(names)) {
        QString why;
        if (name == library) {
            why = openedLibrary.unread;
            if (why.isEmpty())
                continue;
        } else {
            struct stat standing = {};
            // A missing side file is no news: most projects lack some of them. A name that is only
            // the project's folder is none the project gave.
            if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || !zlStatFile(targetOf(name), standing))
                continue;
            // A file its reader refused is named with the reader's words; another with the reason
            // it cannot be read.
            why = refused.value(name);
            if (why.isEmpty() && (zlReadTextInput(targetOf(name), nullptr, &why) || why.isEmpty()))
                continue;
        }
        lines << zlQuotedName(name) + QStringLiteral(": ") + why;
        unreadAtOpen << name;
        zlProgramLog().writeLine(QStringLiteral("The input ") + zlQuotedName(name) +
                                 QStringLiteral(" is not read: ") + why);
    }
    if (lines.isEmpty())
        return;
    zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Inputs not read"),
                             QStringLiteral("These files of the project cannot be read; the project is "
                                            "opened without them:\n") +
                                 lines.join(QLatin1Char('\n')));
}

bool zlNetScene::inputNotReadAtOpen(const QString& name) const
{
    if (name.isEmpty())
        return false;
    return unreadAtOpen.contains(name) || (stencilFileUnread && name == project.initGapStencilFile) ||
           name == project.fictitiousFixationsFile;
}

QStringList zlNetScene::outsideInputsNotRead() const
{
    QStringList files;
    if (!m_folderHeld)
        return files;
    for (const QString& file : zlProjectReadFiles(*this, projectFilePath))
        if (inputNotReadAtOpen(file) && zlReachOfName(*m_folderHeld, file).kind == zlREACH_OUT)
            files << file;
    return files;
}
