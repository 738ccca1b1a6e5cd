// The force histogram of a hole.
#include "mainwindow/hole_force_histogram.h"

#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "verification/win_dialog_plot.h"

#include <QRegularExpression>

// Turns a hole's text file of forces into a modal histogram window. showHoleForceHistogram checks
// the hole number against the scene, holds the histogram folder, has zlReadHoleForces parse the
// file and hands the values and the composed title to the plot. No plot is made when the hole is
// out of range, the folder is not held or the file cannot be read.
QVector<float> zlReadHoleForces(const zlInputTarget& file, bool* ok)
{
    QVector<float> values;
    QByteArray bytes;
    const bool opened = zlReadInputFile(file, bytes, nullptr);
    if (ok)
        *ok = opened;
    if (!opened)
        return values;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // The pattern matches one separator at a time, so "1.5", two blanks and "2" give the parts
    // "1.5", "" and "2", and the values 1.5, 0 and 2. An empty text still gives one empty part and
    // so a single 0.
    const QStringList parts = QString::fromLatin1(bytes).split(QRegularExpression(QStringLiteral("[\\t ]")));
    values.reserve(parts.size());
    for (const QString& part : parts) {
        bool number = false;
        const float v = part.toFloat(&number);
        values.append(number ? v : 0.0f);
    }
    return values;
}

QString zlHoleForceHistogramTitle(int hole, int fastener)
{
    QString title = QStringLiteral("Distribution of forces");
    if (fastener >= 0)
        title += QStringLiteral(" in fastener #") + QString::number(fastener);
    return title + QStringLiteral(" (Hole#") + QString::number(hole) + QLatin1Char(')');
}

void zlWinMain::showHoleForceHistogram(int hole, int fastener, const QColor& colour)
{
    const zlNetScene* s = scene();
    if (!s || hole < 0 || hole >= s->holes.size())
        return;
    // The histograms are the program's own files of the project: their folder is held, and the
    // hole's file read, through the scene's folder (a link at either name is not followed).
    const std::optional<zlFileTarget> histograms =
        s->fileToWrite(m_projectFolder + QStringLiteral("/gaps_TEST/Forces_histograms"));
    // The target is dereferenced only when fileToWrite gave one; otherwise the null folder ends
    // the action below.
    const std::shared_ptr<zlProjectFolder> folder = histograms ? zlHoldFolder(*histograms) : nullptr;
    if (!folder)
        return;
    bool ok = false;
    const QVector<float> values = zlReadHoleForces(
        folder->file(QStringLiteral("forces_in_hole_") + QString::number(hole) + QStringLiteral(".txt")),
        &ok);
    if (!ok)
        return;
    zlWinDialogPlot plot(values, this);
    plot.setTitle(zlHoleForceHistogramTitle(hole, fastener));
    plot.setColor(colour);
    plot.exec();
}
