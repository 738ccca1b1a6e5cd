// Screenshots of the 3D view: the frame buffer with the legend and the shown labels painted
// in, saved into the "screenshots" folder of a project or sample folder.
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/shown_text.h"
#include "foundation/text_files.h"
#include "foundation/write_failure_text.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace
{

const QString kShots = QStringLiteral("screenshots");

QString screenshotFolder(const QString& folder)
{
    return folder + QStringLiteral("/screenshots/");
}

// The folder's path as the pictures are named in it: a project's folder as it was opened, an
// outside one as given.
QString pathOf(const zlFileTarget& folder)
{
    return folder.folder() ? zlCleanPath(folder.path()) : folder.path();
}

// Count of the PNG entries of the held folder's "screenshots", raised past names already taken by
// the pattern; both looked at through the folder held (none: "00").
QString freeNumber(const zlProjectFolder* in, const std::function<QString(const QString&)>& nameOf)
{
    QVector<zlFolderEntry> entries;
    if (in)
        in->entries(kShots, entries);
    int n = 0;
    for (const zlFolderEntry& entry : qAsConst(entries))
        if (entry.name.contains(QStringLiteral(".png")))
            ++n;
    auto text = [](int k) { return k < 10 ? QStringLiteral("0%1").arg(k) : QString::number(k); };
    struct stat standing = {};
    while (in && in->status(kShots + QLatin1Char('/') + nameOf(text(n)), standing))
        ++n;
    return text(n);
}

// The folder whose "screenshots" the pictures go into, held once: one of the project's (the project's
// own, a cloud in it) through the project's folder, never through a link at its name; a folder the
// user chose outside by its name. With make, its "screenshots" is made a real folder of the
// program's own through it (what stood at that name moved aside, logged and said in a warning box).
// Null when the folder cannot be held.
std::shared_ptr<zlProjectFolder> picturesFolder(const zlFileTarget& folder, bool make)
{
    std::shared_ptr<zlProjectFolder> in = zlHoldFolder(folder);
    QStringList moved;
    if (in && make)
        zlMakeOwnFolder(*in, kShots, moved);
    if (!moved.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Screenshot"),
                                 moved.join(QLatin1Char('\n')));
    return in;
}

// The picture's name in the held folder's "screenshots" for a sample's base name.
QString sampleShotName(const zlProjectFolder* in, const QString& baseName)
{
    QString base = baseName;
    base.remove(QRegularExpression(QStringLiteral("\\.bin"), QRegularExpression::CaseInsensitiveOption));
    const QString number = freeNumber(
        in, [&](const QString& n) { return base + QStringLiteral("_scrsht") + n + QStringLiteral(".png"); });
    return base + QStringLiteral("_scrsht") + number + QStringLiteral(".png");
}

} // namespace

QString zlNetScene::screenshotFileName(const zlFileTarget& folder, const QString& baseName)
{
    const std::shared_ptr<zlProjectFolder> in = picturesFolder(folder, true);
    return screenshotFolder(pathOf(folder)) + sampleShotName(in.get(), baseName);
}

QImage zlNetScene::screenshotImage(const QImage& frame) const
{
    QImage image(frame.width(), frame.height(), frame.format());
    QPainter painter(&image);
    if (mainFont)
        painter.setFont(*mainFont);
    painter.drawImage(0, 0, frame);
    // Both colour scales as the view stacks them: the gap legend lies over the hole or fastener
    // scale.
    for (const QLabel* scale : {legendLabel, legendLabel2}) {
        if (!scale || scale->isHidden())
            continue;
        const QPixmap legend = scale->pixmap(Qt::ReturnByValue);
        if (!legend.isNull())
            painter.drawPixmap(30, 30, legend);
    }
    painter.setPen(QColor::fromRgb(fontColor));
    auto paintLabels = [&](const QList<QLabel*>& labels) {
        for (const QLabel* label : labels) {
            // A label the draw keeps hidden (a term of a hidden type, a point not shown) is not
            // on the view, so it stays out of the picture too.
            if (!label || label->isHidden())
                continue;
            const QRect r = label->geometry();
            painter.fillRect(r, Qt::white);
            painter.drawRect(r);
            painter.drawText(r, label->text());
        }
    };
    if (showFixtureLabels)
        paintLabels(fixtureLabels);
    if (showMonitorLabels)
        paintLabels(monitorLabels);
    painter.end();
    return image;
}

bool zlNetScene::saveScreenshot(const zlFileTarget& place, const QString& baseName)
{
    zlHost* host = zlCurrentHost();
    QString fileName;
    // The name the user chose in the dialog, for a picture written elsewhere by its name.
    zlChosenPath chosen;
    // place: the folder whose "screenshots" the picture goes into, a folder of the scene's own (the
    // project's, a cloud in it) reached through the folder held, one the user chose elsewhere by its
    // name; folder, its name as the pictures are named in it.
    const QString folder = pathOf(place);
    // That folder, held, for a picture that goes into its "screenshots"; none for a file the user
    // chose elsewhere (written by its name).
    std::shared_ptr<zlProjectFolder> in;
    // The picture's name below that folder, for one that goes into its "screenshots".
    QString relative;
    if (baseName.isEmpty()) {
        // The folder is made only for a picture that goes into it: a cancelled dialog leaves none.
        const QString path = screenshotFolder(folder);
        const std::shared_ptr<zlProjectFolder> looked = picturesFolder(place, false);
        const QString number = freeNumber(looked.get(), [](const QString& n) {
            return QStringLiteral("scrsht") + n + QStringLiteral(".png");
        });
        chosen = host->saveFileName(QStringLiteral("Save To PNG File..."),
                                    path + QStringLiteral("/scrsht") + number + QStringLiteral(".png"),
                                    QStringLiteral("Png Files (*.png);;All Files (*)"));
        if (chosen.isEmpty())
            return false;
        // A name without a suffix names no format: it becomes the PNG file the dialog offers.
        if (QFileInfo(chosen.path()).suffix().isEmpty())
            chosen = chosen.withSuffix(QStringLiteral(".png"));
        fileName = chosen.path();
        if (QFileInfo(fileName).absoluteDir() == QDir(path)) {
            in = picturesFolder(place, true);
            relative = kShots + QLatin1Char('/') + QFileInfo(fileName).fileName();
        }
    } else {
        // The name makes the folder; the picture is written through the folder held for it.
        in = picturesFolder(place, true);
        const QString name = sampleShotName(in.get(), baseName);
        fileName = screenshotFolder(folder) + name;
        relative = kShots + QLatin1Char('/') + name;
    }
    zlWaitCursorScope wait;
    const QImage frame = glWidget ? glWidget->grabImage() : QImage();
    bool saved = false;
    if (!frame.isNull()) {
        const QImage image = screenshotImage(frame);
        // Other names are written in the format their suffix names.
        QByteArray format = QFileInfo(fileName).suffix().toLatin1();
        if (fileName.contains(QStringLiteral(".bmp"), Qt::CaseInsensitive))
            format = "BMP";
        else if (fileName.contains(QStringLiteral(".png"), Qt::CaseInsensitive))
            format = "PNG";
        // A picture for the "screenshots" of a project's folder that cannot be held is written
        // through the project's folder too, which then says why not; never by its name.
        const zlFileTarget target =
            // A file the user chose elsewhere in the dialog.
            relative.isEmpty() ? zlFileTarget(chosen)
            : in               ? zlFileTarget(in->file(relative))
            : place.folder()
                ? zlFileTarget(place.folder()->file(
                      (place.nameInFolder().isEmpty() ? QString() : place.nameInFolder() + '/') + relative))
                : zlFileTarget(zlOwnPath(fileName));
        saved = zlWriteWholeFileThrough(
            target, [&image, &format](QIODevice& file) { return image.save(&file, format.constData(), 100); },
            nullptr);
    }
    if (!saved) {
        const QString reason = zlWriteFailureReason(fileName);
        host->message(zlMESSAGE_WARNING, QStringLiteral("Screenshot"),
                      QStringLiteral("The screenshot could not be saved to ") + zlQuotedName(fileName) +
                          (reason.isEmpty() || frame.isNull() ? QString() : QStringLiteral(": ") + reason));
    }
    return saved;
}
