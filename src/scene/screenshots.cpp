// Screenshots of the 3D view: the frame buffer with the legend and the shown labels painted
// in, saved into the "screenshots" folder of a project or sample folder.
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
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

#include <memory>

namespace
{

QString screenshotFolder(const QString& folder)
{
    return folder + QStringLiteral("/screenshots/");
}

// Count of the PNG entries of the folder, raised past names already taken by the pattern.
QString freeNumber(const QDir& dir, const std::function<QString(const QString&)>& nameOf)
{
    int n = 0;
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.contains(QStringLiteral(".png")))
            ++n;
    auto text = [](int k) { return k < 10 ? QStringLiteral("0%1").arg(k) : QString::number(k); };
    while (QFileInfo::exists(dir.filePath(nameOf(text(n)))))
        ++n;
    return text(n);
}

// The folder of the samples, opened once, with its "screenshots" made a real folder of the
// program's own through it (what stood at that name moved aside, logged and said in a warning
// box); null when the folder cannot be opened.
std::shared_ptr<zlProjectFolder> screenshotsIn(const QString& folder)
{
    std::shared_ptr<zlProjectFolder> in = zlProjectFolder::open(folder);
    QStringList moved;
    if (in)
        zlMakeOwnFolder(*in, QStringLiteral("screenshots"), moved);
    if (!moved.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Screenshot"),
                                 moved.join(QLatin1Char('\n')));
    return in;
}

} // namespace

QString zlNetScene::screenshotFileName(const QString& folder, const QString& baseName)
{
    const QString path = screenshotFolder(folder);
    screenshotsIn(folder);
    QString base = baseName;
    base.remove(QRegularExpression(QStringLiteral("\\.bin"), QRegularExpression::CaseInsensitiveOption));
    const QDir dir(path);
    const QString number = freeNumber(
        dir, [&](const QString& n) { return base + QStringLiteral("_scrsht") + n + QStringLiteral(".png"); });
    return path + base + QStringLiteral("_scrsht") + number + QStringLiteral(".png");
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

bool zlNetScene::saveScreenshot(const QString& folder, const QString& baseName)
{
    zlHost* host = zlCurrentHost();
    QString fileName;
    // The folder the picture is written through: the samples' folder for one of its screenshots,
    // none for a file the user chose elsewhere (written by its name).
    std::shared_ptr<zlProjectFolder> in;
    // The picture's name below that folder, for one that goes into its "screenshots".
    QString relative;
    if (baseName.isEmpty()) {
        // The folder is made only for a picture that goes into it: a cancelled dialog leaves none.
        const QString path = screenshotFolder(folder);
        const QString number = freeNumber(QDir(path), [](const QString& n) {
            return QStringLiteral("scrsht") + n + QStringLiteral(".png");
        });
        fileName = host->saveFileName(QStringLiteral("Save To PNG File..."),
                                      path + QStringLiteral("/scrsht") + number + QStringLiteral(".png"),
                                      QStringLiteral("Png Files (*.png);;All Files (*)"));
        if (fileName.isEmpty())
            return false;
        // A name without a suffix names no format: it becomes the PNG file the dialog offers.
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += QStringLiteral(".png");
        if (QFileInfo(fileName).absoluteDir() == QDir(path)) {
            in = screenshotsIn(folder);
            relative = QStringLiteral("screenshots/") + QFileInfo(fileName).fileName();
        }
    } else {
        // The name makes the folder; the picture is written through the samples' folder.
        fileName = screenshotFileName(folder, baseName);
        in = zlProjectFolder::open(folder);
        relative = QStringLiteral("screenshots/") + QFileInfo(fileName).fileName();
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
        const zlFileTarget target = in && !relative.isEmpty() ? zlFileTarget(in->file(relative))
                                                              : zlFileTarget(zlOutsidePath(fileName));
        saved = zlWriteWholeFileThrough(
            target, [&image, &format](QIODevice& file) { return image.save(&file, format.constData(), 100); },
            nullptr);
    }
    if (!saved) {
        const QString reason = zlWriteFailureReason(fileName);
        host->message(zlMESSAGE_WARNING, QStringLiteral("Screenshot"),
                      QStringLiteral("The screenshot could not be saved to ") + fileName +
                          (reason.isEmpty() || frame.isNull() ? QString() : QStringLiteral(": ") + reason));
    }
    return saved;
}
