// The statistics plot dialog and its histogram window, drawn with QCustomPlot.
#include "verification/win_dialog_plot.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "foundation/reading/found_files.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"
#include "scene/default_fasteners.h"
#include "scene/net_scene.h"
#include "script/command_support.h"
#include "verification/verify_statistics.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{

const int kPlotTypeVerify = 3;

// B = 50 / bar width scale, in integer division.
int histogramBins(int barScale)
{
    return 50 / std::max(1, barScale);
}

// Every line of a text file, empty ones included, without its line end; false when the file
// cannot be read as a text input (only a regular file, never a pipe waited on, within the bounds,
// no zero byte; a file of the project through its folder), with why unless it is not there and
// was not chosen by the user. bytes gets the file's text.
bool readAllLines(const zlInputTarget& file, QStringList& lines, QByteArray& bytes, QString& why,
                  bool chosen = false)
{
    if (file.path().isEmpty() || (!chosen && zlFindInput(file) == zlFOUND_MISSING))
        return false;
    QString unread;
    if (!zlReadTextInput(file, &bytes, &unread)) {
        why = zlTextInputFailure(file.path(), unread);
        return false;
    }
    lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return true;
}

bool readAllLines(const zlInputTarget& file, QStringList& lines)
{
    QByteArray bytes;
    QString why;
    return readAllLines(file, lines, bytes, why);
}

// The case text of the run whose "NEW TEST" line is at `at`: the next line, joined by ", " with
// the following line when it holds "Delta" and with the one after when it holds "NumFast".
// `at` ends on the last line read.
QString caseText(const QStringList& lines, int& at)
{
    auto next = [&lines, &at]() {
        ++at;
        return lines.value(at);
    };
    QString text = next();
    const QString delta = next();
    if (delta.contains(QLatin1String("Delta")))
        text += QStringLiteral(", ") + delta;
    const QString count = next();
    if (count.contains(QLatin1String("NumFast")))
        text += QStringLiteral(", ") + count;
    return text;
}

QStringList splitFields(const QString& line)
{
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    return line.split(blanks, Qt::SkipEmptyParts);
}

QString fixed3(float value)
{
    return QString::number(static_cast<double>(value), 'f', 3);
}

// The mean (column 4) or largest (column 5) force per hole of a forces table "HoleId,  X,  Y,  Z,
// MeanForce,  MaxForce:" as the forces run writes it; empty when there is no file, and empty with
// why (the file, the line, the field) when it cannot be read or is no such table: another first
// line, a row of other than six fields (one cut short without its line end is told so), a value
// that is no finite number.
QVector<float> forcesTableColumn(const zlInputTarget& table, int column, QString& why)
{
    QStringList lines;
    QByteArray bytes;
    QVector<float> values;
    if (!readAllLines(table, lines, bytes, why, true))
        return values;
    zlTextFields checked(table.path(), bytes);
    const auto refused = [&]() {
        why = checked.why();
        return QVector<float>();
    };
    if (bytes.isEmpty()) {
        checked.refuseFile(QStringLiteral("it is empty"));
        return refused();
    }
    if (!lines.value(0).startsWith(QLatin1String("HoleId"))) {
        checked.refuseLine(1, QStringLiteral("it is no forces table: it does not start with \"HoleId\""));
        return refused();
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = splitFields(lines.at(i));
        if (fields.isEmpty())
            continue;
        float value = 0.0f;
        if (fields.size() != 6) {
            if (i + 1 < lines.size() ||
                checked.endsWhole(fields.size() < 6 ? zlLastLine::missing : zlLastLine::complete))
                checked.refuseLine(i + 1, QStringLiteral("it holds %1 fields where a row of the table "
                                                         "holds 6")
                                              .arg(fields.size()));
            return refused();
        }
        if (!checked.toFloat(fields.at(column), i + 1, column == 4 ? "MeanForce" : "MaxForce", value))
            return refused();
        values.append(value);
    }
    return values;
}

// Whether per-hole forces of a net are worth a plot: a hole counted in a sample of a cloud, or a
// force other than zero.
bool holdsForces(const zlCalcNet* net, const QVector<float>& values)
{
    if (!net || values.isEmpty())
        return false;
    return std::any_of(net->holeForceRuns.begin(), net->holeForceRuns.end(),
                       [](int32_t r) { return r > 0; }) ||
           std::any_of(values.begin(), values.end(), [](float v) { return v != 0.0f; });
}

// The library fastener of a group's diameter: the default-fastener entry of that diameter (the
// first within the table's tolerance) and the library entry of its name (the first of that
// name). The indexed form sorts the table by diameter and hashes the library by name once; the
// literal form scans both for every group.
class GroupFasteners
{
  public:
    GroupFasteners(const zlNetScene& scene, zlSearchForm form)
        : m_scene(scene), m_literal(form == zlSEARCH_LITERAL)
    {
        if (m_literal)
            return;
        const QVector<zlFastenerHoleLink>& table = scene.defaultFasteners;
        m_byDiameter.reserve(static_cast<size_t>(table.size()));
        for (int e = 0; e < table.size(); ++e)
            m_byDiameter.emplace_back(table.at(e).diameter, e);
        std::sort(m_byDiameter.begin(), m_byDiameter.end());
        const QVector<zlFixtureTerm*>& entries = scene.fastenerLibrary.entries;
        m_byName.reserve(entries.size());
        for (int i = entries.size() - 1; i >= 0; --i)
            m_byName.insert(entries.at(i)->name, entries.at(i));
    }

    const zlFixtureTerm* of(float diameter) const
    {
        if (m_literal) {
            const int entry = m_scene.findDefaultFastenerByDiameter(diameter);
            return entry < 0 ? nullptr
                             : m_scene.fastenerLibrary.findByName(m_scene.defaultFastenerName(entry));
        }
        // Every diameter that can match lies within twice the tolerance (the difference of two
        // close floats is exact); of those that match, the first entry of the table.
        const double margin = 2.0 * static_cast<double>(zlDefaultFastenerTolerance);
        const double d = diameter;
        auto it = std::lower_bound(m_byDiameter.begin(), m_byDiameter.end(), d - margin,
                                   [](const std::pair<float, int>& e, double value) {
                                       return static_cast<double>(e.first) < value;
                                   });
        int entry = -1;
        for (; it != m_byDiameter.end() && static_cast<double>(it->first) <= d + margin; ++it)
            if (std::fabs(it->first - diameter) < zlDefaultFastenerTolerance &&
                (entry < 0 || it->second < entry))
                entry = it->second;
        return entry < 0 ? nullptr : m_byName.value(m_scene.defaultFastenerName(entry), nullptr);
    }

  private:
    const zlNetScene& m_scene;
    bool m_literal;
    std::vector<std::pair<float, int>> m_byDiameter;
    QHash<QString, zlFixtureTerm*> m_byName;
};

// Legend items for the bars, in the cells the legend's own adding would give them one by one
// (the next free cell in its fill order, wrapping after its wrap count), without its search for
// a free cell and for an item of the same plottable on every add. Only for an empty legend.
void addToEmptyLegend(QCPLegend* legend, const QVector<QCPBars*>& bars)
{
    const int n = bars.size();
    const int wrap = legend->wrap();
    const bool columnsFirst = legend->fillOrder() == QCPLayoutGrid::foColumnsFirst;
    auto cell = [&](int k) {
        const int along = wrap > 0 ? k % wrap : k;
        const int across = wrap > 0 ? k / wrap : 0;
        return columnsFirst ? std::make_pair(across, along) : std::make_pair(along, across);
    };
    if (n == 0)
        return;
    int rows = 0;
    int columns = 0;
    for (int k = 0; k < n; ++k) {
        rows = std::max(rows, cell(k).first + 1);
        columns = std::max(columns, cell(k).second + 1);
    }
    legend->expandTo(rows, columns);
    for (int k = 0; k < n; ++k)
        legend->addElement(cell(k).first, cell(k).second, new QCPPlottableLegendItem(legend, bars.at(k)));
}

void colourPlottable(QCPAbstractPlottable* plottable, const QColor& colour)
{
    plottable->setPen(QPen(colour));
    plottable->setBrush(QBrush(colour, Qt::SolidPattern));
}

} // namespace

void zlHistogram(const QVector<float>& values, int bins, QVector<double>& centres, QVector<double>& counts,
                 zlHistogramRange& range)
{
    centres.clear();
    counts.clear();
    range = zlHistogramRange();
    if (values.isEmpty() || bins < 1)
        return;
    const auto extremes = std::minmax_element(values.begin(), values.end());
    const float minimum = *extremes.first;
    const float maximum = *extremes.second;
    // The margin grows with the size of the value, so it widens the range below zero too.
    const float upper = maximum + std::fabs(maximum) * 0.0001f;
    const float lower = minimum - std::fabs(minimum) * 0.0001f;
    const double width = (static_cast<double>(upper) - static_cast<double>(lower)) / bins;
    centres.resize(bins);
    counts.fill(0.0, bins);
    std::vector<double> edges(static_cast<size_t>(bins) + 1);
    for (int j = 0; j <= bins; ++j)
        edges[static_cast<size_t>(j)] = j * width + static_cast<double>(lower);
    for (float value : values) {
        const double v = value;
        for (int j = 0; j < bins; ++j)
            if (edges[static_cast<size_t>(j)] <= v && v <= edges[static_cast<size_t>(j) + 1])
                counts[j] += 1.0;
    }
    double largest = 0.0;
    for (int j = 0; j < bins; ++j) {
        centres[j] = (edges[static_cast<size_t>(j)] + edges[static_cast<size_t>(j) + 1]) * 0.5;
        largest = std::max(largest, counts.at(j));
    }
    range.lower = lower;
    range.upper = upper;
    range.largestCount = static_cast<float>(largest);
}

zlWinDialogPlot::zlWinDialogPlot(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Plot"));
    setGeometry(300, 100, 800, 480);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* grid = new QGridLayout(this);
    m_plotType = new QComboBox(this);
    m_plotType->setToolTip(QStringLiteral("Select plot"));
    m_plotType->addItems({QStringLiteral("Mean Forces"), QStringLiteral("Max Forces"),
                          QStringLiteral("Force info"), QStringLiteral("Verify result")});
    grid->addWidget(m_plotType, 0, 0);
    auto* update = new QPushButton(QStringLiteral("Update plot"), this);
    grid->addWidget(update, 0, 1);
    m_cases = new QComboBox(this);
    m_cases->setToolTip(QStringLiteral("Select folder"));
    m_cases->setEnabled(false);
    grid->addWidget(m_cases, 1, 0, 1, 2);
    auto addLabel = [this, grid](const QString& text, int row) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
    };
    addLabel(QStringLiteral("Bound value"), 2);
    m_bound = new QDoubleSpinBox(this);
    m_bound->setDecimals(3);
    m_bound->setSingleStep(0.1);
    m_bound->setRange(0.0, 1.0);
    m_bound->setValue(0.2);
    grid->addWidget(m_bound, 2, 1);
    addLabel(QStringLiteral("Bar width scale"), 3);
    m_scale = new QSpinBox(this);
    m_scale->setMinimum(1);
    m_scale->setValue(1);
    grid->addWidget(m_scale, 3, 1);
    makePlotWidget();
    grid->addWidget(m_plot, 4, 0, 1, 2);

    connect(update, &QPushButton::pressed, this, &zlWinDialogPlot::onButtonUpload);
    connect(m_bound, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlWinDialogPlot::onChangedBound);
    connect(m_scale, QOverload<int>::of(&QSpinBox::valueChanged), this, &zlWinDialogPlot::onChangedScale);
    connect(m_plotType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onChangedPlotType(m_plotType->itemText(index)); });
    connect(m_cases, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onChangedCase(m_cases->itemText(index)); });
}

zlWinDialogPlot::zlWinDialogPlot(const QVector<float>& values, QWidget* parent) : QDialog(parent)
{
    m_title = QStringLiteral("Plot");
    setWindowTitle(m_title);
    setWindowIcon(QIcon(QPixmap(QStringLiteral(":let_c.png"))));
    setGeometry(300, 100, 640, 480);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    makePlotWidget();
    layout->addWidget(m_plot);
    plotHistogram(values, QStringLiteral("Force [daN]"), QStringLiteral("Number of cases"));
}

void zlWinDialogPlot::makePlotWidget()
{
    m_plot = new QCustomPlot(this);
    m_plot->legend->setFont(QFont(QStringLiteral("Arial"), 9));
}

void zlWinDialogPlot::setTitle(const QString& text)
{
    m_title = text;
    setWindowTitle(text);
}

void zlWinDialogPlot::setColor(const QColor& colour)
{
    m_color = colour;
    const int count = m_plot->plottableCount();
    if (count > 0)
        colourPlottable(m_plot->plottable(count - 1), colour);
}

void zlWinDialogPlot::closeEvent(QCloseEvent* event)
{
    event->accept();
    done(-1);
}

QCPBars* zlWinDialogPlot::addHistogramBars(const QVector<double>& centres, const QVector<double>& counts,
                                           const zlHistogramRange& range, int bins)
{
    auto* bars = new QCPBars(m_plot->xAxis, m_plot->yAxis);
    bars->setData(centres, counts, true);
    double width = 0.0;
    if (centres.size() > 1) {
        width = centres.at(1) - centres.at(0);
    } else {
        // A single bar is as wide as its bin, or 1 when the bin has no width.
        width = (static_cast<double>(range.upper) - static_cast<double>(range.lower)) / bins;
        if (width == 0.0)
            width = 1.0;
    }
    bars->setWidth(width);
    return bars;
}

void zlWinDialogPlot::plotHistogram(const QVector<float>& values, const QString& xLabel,
                                    const QString& yLabel)
{
    const int bins = histogramBins(m_barScale);
    QVector<double> centres;
    QVector<double> counts;
    zlHistogramRange range;
    zlHistogram(values, bins, centres, counts, range);
    if (centres.isEmpty())
        return;
    QCPBars* bars = addHistogramBars(centres, counts, range, bins);
    if (m_color != QColor(Qt::black))
        colourPlottable(bars, m_color);
    m_plot->xAxis->setLabel(xLabel);
    m_plot->yAxis->setLabel(yLabel);
    const double lower = range.lower;
    const double upper = range.upper;
    const double margin = (upper - lower) / bins;
    m_plot->xAxis->setRange(lower - margin, upper + margin);
    m_plot->yAxis->setRange(-0.1 * range.largestCount, 1.1 * range.largestCount);
    m_plot->replot();
}

void zlWinDialogPlot::plotForceInfo(const zlNetScene& scene, const QString& xLabel, const QString& yLabel,
                                    zlSearchForm form)
{
    QStringList lines;
    QByteArray bytes;
    QString why;
    const auto unread = [](const QString& words) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Forces by fastener groups"),
                                 QStringLiteral("The forces are not plotted: ") + words);
    };
    if (!readAllLines(scene.ownFileTarget(m_forcesInfoFile), lines, bytes, why)) {
        if (!why.isEmpty())
            unread(why);
        return;
    }
    if (bytes.isEmpty())
        return unread(zlQuotedName(m_forcesInfoFile) + QStringLiteral(": it is empty"));
    int at = 0;
    bool found = false;
    for (; at < lines.size() && !found; ++at)
        if (lines.at(at).contains(QLatin1String("NEW TEST")))
            found = caseText(lines, at) == m_case;
    if (!found)
        return;
    // `at` is now on the "d " line. Its diameters and the forces below are checked: a word or a
    // value that is no finite number is told, with its line and field, and nothing is plotted; so
    // is a last line cut short of a force per group without its line end.
    zlTextFields checked(m_forcesInfoFile, bytes);
    const auto refused = [&checked, &unread]() { unread(checked.why()); };
    const QStringList header = splitFields(lines.value(at));
    QVector<float> diameters;
    for (int k = 1; k < header.size(); ++k) {
        float d = 0.0f;
        if (!checked.toFloat(header.at(k), at + 1, "d", d))
            return refused();
        diameters.append(d);
    }
    const int groups = diameters.size();
    QVector<QVector<float>> values(groups);
    for (++at; at < lines.size(); ++at) {
        const QStringList fields = splitFields(lines.at(at));
        if (fields.size() < groups + 1) {
            const bool last = at + 1 == lines.size();
            if (last && !fields.isEmpty() && !checked.endsWhole(zlLastLine::missing))
                return refused();
            break;
        }
        for (int g = 0; g < groups; ++g) {
            float force = 0.0f;
            if (!checked.toFloat(fields.at(g + 1), at + 1, "force", force))
                return refused();
            values[g].append(force);
        }
    }
    if (groups < 1)
        return;

    const int bins = histogramBins(m_barScale);
    double lowest = std::numeric_limits<double>::max();
    double highest = -std::numeric_limits<double>::max();
    double largestCount = 0.0;
    const GroupFasteners fasteners(scene, form);
    // Thousands of groups: the legend is filled in one pass at the end.
    const bool autoAdd = m_plot->autoAddPlottableToLegend();
    const bool oneLegendPass = autoAdd && form != zlSEARCH_LITERAL && m_plot->legend->itemCount() == 0;
    m_plot->setAutoAddPlottableToLegend(autoAdd && !oneLegendPass);
    QVector<QCPBars*> series;
    for (int g = groups - 1; g >= 0; --g) {
        QVector<double> centres;
        QVector<double> counts;
        zlHistogramRange range;
        zlHistogram(values.at(g), bins, centres, counts, range);
        if (centres.isEmpty())
            continue;
        lowest = std::min(lowest, static_cast<double>(range.lower));
        highest = std::max(highest, static_cast<double>(range.upper));
        largestCount = std::max(largestCount, static_cast<double>(range.largestCount));
        QCPBars* bars = addHistogramBars(centres, counts, range, bins);
        series.append(bars);
        const zlFixtureTerm* fastener = fasteners.of(diameters.at(g));
        if (fastener) {
            QColor colour = QColor::fromRgba(fastener->color);
            colour.setAlpha(200);
            colourPlottable(bars, colour);
            bars->setName(QStringLiteral("d = ") +
                          QString::number(static_cast<double>(fastener->diameter), 'g', 6));
        } else {
            // A group past the part colours starts again at the first.
            colourPlottable(bars, QColor::fromRgba(scene.partColors[g % zlNetScene::maxParts]));
        }
    }
    m_plot->setAutoAddPlottableToLegend(autoAdd);
    if (oneLegendPass)
        addToEmptyLegend(m_plot->legend, series);
    m_plot->xAxis->setLabel(xLabel);
    m_plot->yAxis->setLabel(yLabel);
    if (largestCount > 0.0) {
        m_plot->xAxis->setRange(0.9 * lowest, 1.1 * highest);
        m_plot->yAxis->setRange(0.0, 1.1 * largestCount);
    }
    m_plot->legend->setVisible(true);
    m_plot->replot();
}

bool zlWinDialogPlot::plotVerifyResults(const zlNetScene& scene, QString* why)
{
    zlVerifyResults results;
    if (!results.read(scene, why))
        return false;
    plotVerifyEdf(results);
    if (m_plotType)
        m_plotType->setCurrentIndex(kPlotTypeVerify);
    return true;
}

void zlWinDialogPlot::plotVerifyEdf(const zlVerifyResults& results)
{
    if (!m_edfRect) {
        m_edfRect = new QCPAxisRect(m_plot, false);
        m_edfRect->addAxis(QCPAxis::atLeft);
        m_edfRect->addAxis(QCPAxis::atBottom);
    }
    QCPAxis* edfX = m_edfRect->axis(QCPAxis::atBottom);
    QCPAxis* edfY = m_edfRect->axis(QCPAxis::atLeft);

    // Classes merged in runs of the bar width scale, the last run possibly shorter.
    const QVector<QPair<float, float>>& classes = results.histogram;
    const int scale = std::max(1, m_barScale);
    QVector<double> positions;
    QVector<double> sums;
    for (int first = 0; first < classes.size(); first += scale) {
        const int last = std::min(first + scale, static_cast<int>(classes.size()));
        double centre = 0.0;
        double sum = 0.0;
        for (int j = first; j < last; ++j) {
            centre += static_cast<double>(classes.at(j).first);
            sum += static_cast<double>(classes.at(j).second);
        }
        positions.append(centre / (last - first));
        sums.append(sum);
    }
    const double width = positions.size() > 1 ? positions.at(1) - positions.at(0) : 1.0;

    const QString bound = fixed3(m_boundValue);
    auto* below = new QCPBars(m_plot->xAxis, m_plot->yAxis);
    below->setName(QStringLiteral("Less than ") + bound + QStringLiteral(" mm"));
    below->setBrush(QColor(0, 51, 255));
    below->setPen(QColor(0, 51, 102));
    below->setWidth(width);
    auto* above = new QCPBars(m_plot->xAxis, m_plot->yAxis);
    above->setName(QStringLiteral("Greater than ") + bound + QStringLiteral(" mm"));
    above->setBrush(QColor(204, 0, 0));
    above->setPen(QColor(128, 0, 0));
    above->setWidth(width);
    for (int k = 0; k < positions.size(); ++k) {
        // Compared in the precision of the bound, so a bar on the bound is below it.
        QCPBars* bars = static_cast<float>(positions.at(k)) <= m_boundValue ? below : above;
        bars->addData(positions.at(k), sums.at(k));
    }

    auto* edf = new QCPGraph(edfX, edfY);
    edf->setName(QStringLiteral("Statistical curve (EDF)"));
    edf->setPen(QPen(QColor(0, 102, 0), 3));
    if (!classes.isEmpty()) {
        const double x0 = classes.at(0).first;
        const double shift = classes.size() > 1 ? (x0 + static_cast<double>(classes.at(1).first)) / 4.0 : 0.5;
        const double total = results.count;
        double share = 0.0;
        edf->addData(x0 - shift, 0.0);
        for (const QPair<float, float>& entry : classes) {
            share += static_cast<double>(entry.second) / total;
            edf->addData(static_cast<double>(entry.first) + shift, share);
        }
    }

    auto* line = new QCPGraph(edfX, edfY);
    line->setName(bound + QStringLiteral(" mm bound"));
    line->setPen(QPen(QBrush(Qt::black), 2, Qt::DashLine));
    line->addData(m_boundValue, 0.0);
    line->addData(m_boundValue, 1.0);

    QCPLayoutGrid* layout = m_plot->plotLayout();
    if (!layout->element(0, 1)) {
        layout->addElement(0, 1, m_edfRect);
        layout->setColumnStretchFactor(0, 4);
        layout->setColumnStretchFactor(1, 3);
        layout->setRowStretchFactor(0, 5);
    }
    QCPLegend* legend = m_plot->legend;
    legend->setVisible(true);
    legend->setMaximumSize(1000, 80);
    legend->setColumnSpacing(5);
    legend->setRowSpacing(2);
    // The wrap first: only a change of fill order rearranges the items already there.
    legend->setWrap(2);
    legend->setFillOrder(QCPLayoutGrid::foRowsFirst);
    m_plot->xAxis->setLabel(QStringLiteral("gap [mm]"));
    m_plot->yAxis->setLabel(QString());
    edfX->setLabel(QStringLiteral("gap [mm]"));
    edfY->setLabel(QString());
    m_plot->xAxis->rescale();
    m_plot->yAxis->rescale();
    edfX->rescale();
    edfY->rescale();
    m_plot->replot();
}

zlWinDialogPlot::~zlWinDialogPlot()
{
    clearPlottables();
}

void zlWinDialogPlot::clearPlottables()
{
    if (!m_plot)
        return;
    QCPLegend* legend = m_plot->legend;
    for (int i = legend->elementCount() - 1; i >= 0; --i)
        delete legend->takeAt(i);
    legend->simplify();
    // From the front each plottable is found first in the plot's and its layer's lists.
    while (m_plot->plottableCount() > 0)
        m_plot->removePlottable(0);
}

void zlWinDialogPlot::removeDistributionRect()
{
    if (!m_edfRect)
        return;
    m_plot->plotLayout()->remove(m_edfRect);
    m_edfRect = nullptr;
    m_plot->plotLayout()->simplify();
    m_plot->replot();
}

void zlWinDialogPlot::onButtonUpload()
{
    zlNetScene* scene = zlCommandSupport::scene();
    if (!scene || !m_plotType)
        return;
    const zlCalcNet* net = scene->netSet ? scene->netSet->activeNet() : nullptr;
    clearPlottables();
    const QString forceLabel = QStringLiteral("Force value, [daN]");
    const QString countLabel = QStringLiteral("Number of cases");
    const int type = m_plotType->currentIndex();
    switch (type) {
    case 0:
    case 1: {
        const QString title = type == 0 ? QStringLiteral("Mean Forces") : QStringLiteral("Max Forces");
        setTitle(title);
        m_plot->legend->setVisible(false);
        m_bound->setEnabled(false);
        if (net && holdsForces(net, type == 0 ? net->holeForceSums : net->holeForceMaxima)) {
            plotHistogram(type == 0 ? net->holeForceSums : net->holeForceMaxima, forceLabel, countLabel);
            break;
        }
        // No forces over a cloud in this session: the table a forces run wrote, if the user has one.
        zlHost* host = zlCurrentHost();
        const zlChosenPath table =
            host->openFileName(QStringLiteral("Open forces results table..."),
                               host->projectFolder() + QStringLiteral("/gaps_TEST/Forces_results/"),
                               QStringLiteral("Txt Files (*.txt);;All Files (*)"));
        QString why;
        // The table the user chose, read by its name.
        const QVector<float> values = forcesTableColumn(table, type == 0 ? 4 : 5, why);
        if (!values.isEmpty()) {
            plotHistogram(values, forceLabel, countLabel);
            break;
        }
        if (!why.isEmpty())
            host->message(zlMESSAGE_WARNING, title,
                          QStringLiteral("The forces table is not plotted: ") + why);
        else if (table.isEmpty())
            host->message(
                zlMESSAGE_INFO, title,
                QStringLiteral("There are no forces to plot. Run \"Calculate forces for gap cloud\" "
                               "first, or open the results table it writes (\"HoleId,  X,  Y,  Z,  "
                               "MeanForce,  MaxForce:\")."));
        m_plot->replot();
        break;
    }
    case 2:
        setTitle(QStringLiteral("Forces by fastener groups"));
        m_bound->setEnabled(false);
        plotForceInfo(*scene, forceLabel, countLabel);
        break;
    case kPlotTypeVerify: {
        setTitle(QStringLiteral("Verify results"));
        m_bound->setEnabled(true);
        QString why;
        if (!plotVerifyResults(*scene, &why)) {
            const zlVerifyResults expected;
            if (!why.isEmpty())
                zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Verify results"),
                                         QStringLiteral("The verification results are not plotted: ") + why);
            else
                zlCurrentHost()->message(
                    zlMESSAGE_INFO, QStringLiteral("Verify results"),
                    QStringLiteral("There are no verification results to plot in\r\n") +
                        zlShownPath(expected.resultsFile) +
                        QStringLiteral("\r\nRun \"Verify arrangement for gap cloud\" first."));
            m_plot->replot();
        }
        break;
    }
    default:
        break;
    }
    if (type != kPlotTypeVerify)
        removeDistributionRect();
}

void zlWinDialogPlot::onChangedBound(double value)
{
    if (zlCommandSupport::scene() && m_plotType && m_plotType->currentIndex() > 2)
        m_boundValue = static_cast<float>(value);
}

void zlWinDialogPlot::onChangedScale(int value)
{
    if (zlCommandSupport::scene())
        m_barScale = value;
}

void zlWinDialogPlot::onChangedPlotType(const QString& text)
{
    if (!m_cases)
        return;
    if (!text.contains(QLatin1String("info"))) {
        m_cases->setEnabled(false);
        m_cases->clear();
        return;
    }
    m_cases->setEnabled(true);
    m_cases->clear();
    // The record of the forces runs is the program's own file of the project, in its "gaps_TEST":
    // the folder is listed, and the record read, through the scene's folder (a link at either
    // name is not followed).
    const zlNetScene* scene = zlCommandSupport::scene();
    const auto targetOf = [scene](const QString& name) {
        return scene ? scene->ownFileTarget(name) : zlFileTarget(zlOwnPath(name));
    };
    const QString folder = zlCurrentHost()->projectFolder() + QStringLiteral("/gaps_TEST/");
    QVector<zlFolderEntry> entries;
    if (zlListFolder(targetOf(folder), entries)) {
        QStringList names;
        for (const zlFolderEntry& entry : qAsConst(entries))
            names.append(entry.name);
        names.sort(Qt::CaseSensitive); // the first in plain name order
        for (const QString& name : qAsConst(names))
            if (name.contains(QLatin1String("forces_INFO"))) {
                m_forcesInfoFile = folder + name;
                break;
            }
    }
    QStringList lines;
    if (!readAllLines(targetOf(m_forcesInfoFile), lines))
        return;
    for (int at = 0; at < lines.size(); ++at)
        if (lines.at(at).contains(QLatin1String("NEW TEST")))
            m_cases->addItem(caseText(lines, at));
}

void zlWinDialogPlot::onChangedCase(const QString& text)
{
    m_case = text;
}
