// The six value labels of the colour-scale legend and their picture.
#include "mainwindow/legend_labels.h"

#include <QFont>
#include <QPainter>

#include <cmath>

// Turns a value range into six label texts with positions, then paints them on the scale picture.
// The values are evenly spaced from max down to min and the labels stand 63 pixels apart, so 0 to
// 10 gives 10, 8, 6, 4, 2, 0 at y 19 to 334. Percent wins over the logarithmic form, which applies
// to the gap kind only. Each label carries its own baseline point, so the painting needs neither
// range nor format.
QVector<zlLegendLabel> zlLegendLabels(float min, float max, const zlLegendFormat& format)
{
    if (max - min < 1e-4f)
        max = min + 1e-4f;
    const int d = format.decimals;
    const bool scientific =
        format.resultKind >= zlRESULT_TANG_FORCE && format.resultKind <= zlRESULT_MAX_FORCE;
    QVector<zlLegendLabel> labels;
    for (int e = 5; e >= 0; --e) {
        const float v = float(e) * (max - min) / 5.0f + min;
        zlLegendLabel label;
        label.y = 19 + 63 * (5 - e);
        if (format.percent) {
            label.x = 30;
            label.text = QString::number(double(v * 100.0f), 'f', d) + QLatin1Char('%');
        } else if (format.logarithmic && format.resultKind == zlRESULT_GAP) {
            label.x = 30;
            label.text = QString::number(std::log10(double(v) + 1.0), 'f', d);
        } else {
            label.x = 35;
            label.text = QString::number(double(v), scientific ? 'e' : 'f', d);
        }
        labels.append(label);
    }
    return labels;
}

QPixmap zlLegendPicture(const QVector<zlLegendLabel>& labels, const QFont& font, const QString& caption)
{
    QPixmap picture(QStringLiteral(":/gapcolor_vert.png"));
    if (picture.isNull())
        return picture;
    QPainter painter(&picture);
    painter.setFont(font);
    for (const zlLegendLabel& label : labels)
        painter.drawText(label.x, label.y, label.text);
    if (!caption.isEmpty()) {
        // Upwards along the right edge, right of the value labels, so the picture keeps its size.
        const int lineHeight = painter.fontMetrics().height();
        // After the turn x runs up the picture and y to the right, so the rectangle with negative
        // y ends 4 pixels inside the right edge.
        painter.translate(picture.width() - 4, picture.height());
        painter.rotate(-90.0);
        painter.drawText(QRect(0, -lineHeight, picture.height(), lineHeight), Qt::AlignCenter, caption);
    }
    painter.end();
    return picture;
}
