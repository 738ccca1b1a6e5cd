// The statistics plot dialog: the histogram rule, the histogram window, the hole force
// histograms of the active net, the group histograms of a forces info file, the verification
// bars with their distribution function and bound, and the switches between plot types.
#include "calc/calc_net.h"
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "contact_scene.h"
#include "fake_compute_seam.h"
#include "foundation/outside_path.h"
#include "modal_driver.h"
#include "odd_inputs.h"
#include "qt_print.h"
#include "script/script_manager.h"
#include "verification/verify_statistics.h"
#include "verification/win_dialog_plot.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include <unistd.h>

namespace
{

struct BarData {
    QVector<double> keys;
    QVector<double> values;
    double sum() const { return std::accumulate(values.begin(), values.end(), 0.0); }
};

BarData barsOf(QCPAbstractPlottable* plottable)
{
    BarData out;
    auto* bars = qobject_cast<QCPBars*>(plottable);
    if (!bars)
        return out;
    for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it) {
        out.keys.append(it->key);
        out.values.append(it->value);
    }
    return out;
}

QVector<QPointF> pointsOf(QCPAbstractPlottable* plottable)
{
    QVector<QPointF> out;
    auto* graph = qobject_cast<QCPGraph*>(plottable);
    if (!graph)
        return out;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        out.append(QPointF(it->key, it->value));
    return out;
}

// A real click on the shown dialog's Update plot button.
void pressUpdate(zlWinDialogPlot& dialog)
{
    dialog.show();
    ASSERT_TRUE(zlClickButtonByText(&dialog, QStringLiteral("Update plot")));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// An open project of two parts with three holes of size 3.2 on the active net, the default
// fastener "F" (diameter 3.2, colour 0xff102030) for that size, and the project folder in a
// temporary folder.
struct PlotScene : zlContactScene {
    zlQMZScriptManager manager;

    PlotScene() : zlContactScene(2)
    {
        host.folder = dir.path();
        manager.setScene(&scene);
        for (int k = 0; k < 3; ++k) {
            const zlV3d p(10.0f * k, 0.0f, 0.0f);
            const int a = addNode(0, 2 * k + 1, false, 0, p);
            const int b = addNode(1, 2 * k + 2, false, 0, p);
            addHole({0, 1}, addComplexNode({a, b}, {1.0f}))->size = 3.2f;
        }
        zlFixtureTerm* entry = scene.fastenerLibrary.addNew(1);
        entry->name = QStringLiteral("F");
        entry->diameter = 3.2f;
        entry->color = 0xff102030u;
        scene.buildDefaultFastenerTable();
        scene.defaultFasteners[0].fastenerName = QStringLiteral("F");
    }
    ~PlotScene() { manager.setScene(nullptr); }

    QString gapsTest(const QString& name) const { return dir.path() + QStringLiteral("/gaps_TEST/") + name; }
};

// Two runs of a forces run over a cloud as its info file records them: hole-diameter groups
// 3.2 and 4.8, then a second run in 3D with one group.
const char* const kForcesInfo =
    "\r\n\r\nNEW TEST:\r\n/p/cloudA\r\nDelta = 0.1\r\nNumFast = 3\r\nd 3.2  4.8  \r\n"
    "s1.bin  10.000  5.000\r\n"
    "s2.bin  20.000  5.000\r\n"
    "s3.bin  30.000  40.000\r\n"
    "\r\n\r\nNEW TEST:\r\n/p/cloudB\r\nDelta = 0.2, Tau = 0.05\r\nNumFast = 1\r\nd 3.2  \r\n"
    "s1.bin  7.000\r\n"
    "s2.bin  9.000\r\n";

// The results record of 202 classes at 0, 0.01, ..., 2.01, one gap in each.
QByteArray evenResults()
{
    QByteArray centres;
    QByteArray counts;
    for (int k = 0; k < 202; ++k) {
        centres += QByteArray::number(k * 0.01, 'g', 6) + " ";
        counts += "1 ";
    }
    return "100 60 202\r\n" + centres + "\r\n" + counts;
}

} // namespace

TEST(Histogram, EdgesCountsAndLargestCount)
{
    struct Case {
        const char* name;
        QVector<float> values;
        int bins;
        float lower;
        float upper;
        QVector<double> counts; // every bin
        float largest;
    };
    auto oneAt = [](int bins, std::initializer_list<int> at) {
        QVector<double> c(bins, 0.0);
        for (int j : at)
            c[j] += 1.0;
        return c;
    };
    const Case cases[] = {
        // w = 2.0004 / 50 = 0.040008: 2 lies 24.997 bins above L.
        {"one two three", {1, 2, 3}, 50, 0.9999f, 3.0003f, oneAt(50, {0, 24, 49}), 1.0f},
        {"all zero", {0, 0, 0, 0}, 3, 0.0f, 0.0f, {4, 4, 4}, 4.0f},
        // 2.0002 is half of U = 4.0004, the inner edge: it counts in both bins.
        {"value on the inner edge", {0, 2.0002f, 4}, 2, 0.0f, 4.0004f, {2, 2}, 2.0f},
        // Below zero the margin still widens the range, so both extremes are counted.
        {"negative values", {-2, -1}, 2, -2.0002f, -0.9999f, {1, 1}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<double> centres;
        QVector<double> counts;
        zlHistogramRange range;
        zlHistogram(c.values, c.bins, centres, counts, range);
        EXPECT_EQ(range.lower, c.lower);
        EXPECT_EQ(range.upper, c.upper);
        EXPECT_EQ(range.largestCount, c.largest);
        EXPECT_EQ(counts, c.counts);
        ASSERT_EQ(centres.size(), c.bins);
        const double w = (static_cast<double>(c.upper) - static_cast<double>(c.lower)) / c.bins;
        for (int j = 0; j < c.bins; ++j)
            EXPECT_NEAR(centres.at(j), c.lower + (j + 0.5) * w, 1e-12) << j;
    }
    QVector<double> centres;
    QVector<double> counts;
    zlHistogramRange range;
    zlHistogram({1, 2, 3}, 50, centres, counts, range);
    EXPECT_DOUBLE_EQ(centres.first(), 1.0199039828777314); // 0.9999f + 0.040008 / 2, worked in numpy

    zlHistogram({}, 50, centres, counts, range);
    EXPECT_TRUE(centres.isEmpty());
    EXPECT_TRUE(counts.isEmpty());
    zlHistogram({1, 2}, 0, centres, counts, range);
    EXPECT_TRUE(centres.isEmpty());
}

TEST(PlotDialog, HistogramWindowIsDrawnTitledColouredAndClosesWithMinusOne)
{
    zlWinDialogPlot window(QVector<float>{1, 2, 3});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Plot"));
    EXPECT_EQ(window.size(), QSize(640, 480));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(window.windowIcon().isNull());
    QCustomPlot* plot = window.plot();
    ASSERT_EQ(plot->plottableCount(), 1);
    const BarData bars = barsOf(plot->plottable(0));
    EXPECT_EQ(bars.keys.size(), 50);
    EXPECT_EQ(bars.sum(), 3.0);
    const double lower = 0.9999f;
    const double upper = 3.0003f;
    const double margin = (upper - lower) / 50;
    EXPECT_DOUBLE_EQ(plot->xAxis->range().lower, lower - margin);
    EXPECT_DOUBLE_EQ(plot->xAxis->range().upper, upper + margin);
    EXPECT_DOUBLE_EQ(plot->yAxis->range().lower, -0.1);
    EXPECT_DOUBLE_EQ(plot->yAxis->range().upper, 1.1);
    EXPECT_EQ(plot->xAxis->label(), QStringLiteral("Force [daN]"));
    EXPECT_EQ(plot->yAxis->label(), QStringLiteral("Number of cases"));
    EXPECT_DOUBLE_EQ(qobject_cast<QCPBars*>(plot->plottable(0))->width(), bars.keys.at(1) - bars.keys.at(0));

    window.setTitle(QStringLiteral("Forces in hole 4"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Forces in hole 4"));
    EXPECT_EQ(window.title(), QStringLiteral("Forces in hole 4"));
    const QColor colour(10, 120, 30);
    window.setColor(colour);
    EXPECT_EQ(plot->plottable(0)->pen().color(), colour);
    EXPECT_EQ(plot->plottable(0)->brush().color(), colour);
    EXPECT_EQ(plot->plottable(0)->brush().style(), Qt::SolidPattern);

    window.show();
    window.close();
    EXPECT_EQ(window.result(), -1);
    EXPECT_FALSE(window.isVisible());
}

TEST(PlotDialog, MainFormWidgets)
{
    zlWinDialogPlot dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Plot"));
    EXPECT_TRUE(dialog.title().isEmpty());
    EXPECT_EQ(dialog.size(), QSize(800, 480));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    QComboBox* types = dialog.plotTypeBox();
    ASSERT_EQ(types->count(), 4);
    EXPECT_EQ(types->itemText(0), QStringLiteral("Mean Forces"));
    EXPECT_EQ(types->itemText(3), QStringLiteral("Verify result"));
    EXPECT_EQ(types->toolTip(), QStringLiteral("Select plot"));
    EXPECT_FALSE(dialog.caseBox()->isEnabled());
    EXPECT_EQ(dialog.caseBox()->toolTip(), QStringLiteral("Select folder"));
    EXPECT_EQ(dialog.boundBox()->decimals(), 3);
    EXPECT_DOUBLE_EQ(dialog.boundBox()->value(), 0.2);
    EXPECT_DOUBLE_EQ(dialog.boundBox()->maximum(), 1.0);
    EXPECT_EQ(dialog.scaleBox()->minimum(), 1);
    EXPECT_EQ(dialog.scaleBox()->maximum(), 99);
    EXPECT_EQ(dialog.color(), QColor(Qt::black));
    EXPECT_EQ(dialog.plot()->legend->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(dialog.plot()->legend->font().pointSize(), 9);
    EXPECT_EQ(dialog.bound(), 0.2f);
    EXPECT_EQ(dialog.barScale(), 1);
}

TEST(PlotDialog, BinsFollowTheBarWidthScale)
{
    PlotScene s;
    struct Case {
        int scale;
        QVector<float> values;
        int bars;
        double width; // 0: the distance of the first two centres
    };
    const Case cases[] = {
        {1, {1, 2, 3}, 50, 0},
        {2, {1, 2, 3}, 25, 0},
        {3, {1, 2, 3}, 16, 0},
        {25, {1, 2, 3}, 2, 0},
        // A single bin is as wide as itself, 1 when it has no width.
        {26, {1, 2, 3}, 1, static_cast<double>(3.0003f) - static_cast<double>(0.9999f)},
        {26, {0, 0}, 1, 1.0},
        {51, {1, 2, 3}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        zlWinDialogPlot dialog;
        dialog.scaleBox()->setValue(c.scale);
        EXPECT_EQ(dialog.barScale(), c.scale);
        dialog.plot()->xAxis->setLabel(QStringLiteral("before"));
        dialog.plotHistogram(c.values, QStringLiteral("x"), QStringLiteral("y"));
        if (c.bars == 0) {
            EXPECT_EQ(dialog.plot()->plottableCount(), 0);
            EXPECT_EQ(dialog.plot()->xAxis->label(), QStringLiteral("before"));
            continue;
        }
        ASSERT_EQ(dialog.plot()->plottableCount(), 1);
        const BarData bars = barsOf(dialog.plot()->plottable(0));
        EXPECT_EQ(bars.keys.size(), c.bars);
        EXPECT_EQ(bars.sum(), static_cast<double>(c.values.size()));
        const double width = c.width > 0 ? c.width : bars.keys.at(1) - bars.keys.at(0);
        EXPECT_DOUBLE_EQ(qobject_cast<QCPBars*>(dialog.plot()->plottable(0))->width(), width);
    }
}

TEST(PlotDialog, ScaleAndBoundAreStoredOnlyWithAnOpenSceneAndBoundOnlyForTheVerificationPlot)
{
    {
        zlWinDialogPlot dialog;
        dialog.scaleBox()->setValue(3);
        dialog.plotTypeBox()->setCurrentIndex(3);
        dialog.boundBox()->setValue(0.5);
        EXPECT_EQ(dialog.barScale(), 1);
        EXPECT_EQ(dialog.bound(), 0.2f);
    }
    PlotScene s;
    zlWinDialogPlot dialog;
    dialog.boundBox()->setValue(0.5); // "Mean Forces"
    EXPECT_EQ(dialog.bound(), 0.2f);
    dialog.plotTypeBox()->setCurrentIndex(2);
    dialog.boundBox()->setValue(0.6);
    EXPECT_EQ(dialog.bound(), 0.2f);
    dialog.plotTypeBox()->setCurrentIndex(3);
    dialog.boundBox()->setValue(0.7);
    EXPECT_EQ(dialog.bound(), 0.7f);
    dialog.scaleBox()->setValue(4);
    EXPECT_EQ(dialog.barScale(), 4);
}

TEST(PlotDialog, UpdateDrawsTheMeanAndLargestHoleForcesOfTheActiveNet)
{
    PlotScene s;
    s.net->holeForceSums = {10, 20, 30};
    s.net->holeForceMaxima = {50, 50, 60};
    zlWinDialogPlot dialog;
    pressUpdate(dialog);
    EXPECT_EQ(dialog.title(), QStringLiteral("Mean Forces"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mean Forces"));
    EXPECT_FALSE(dialog.plot()->legend->visible());
    EXPECT_FALSE(dialog.boundBox()->isEnabled());
    ASSERT_EQ(dialog.plot()->plottableCount(), 1);
    EXPECT_EQ(barsOf(dialog.plot()->plottable(0)).sum(), 3.0);
    EXPECT_EQ(dialog.plot()->xAxis->label(), QStringLiteral("Force value, [daN]"));
    EXPECT_EQ(dialog.plot()->yAxis->label(), QStringLiteral("Number of cases"));
    EXPECT_DOUBLE_EQ(dialog.plot()->xAxis->range().lower,
                     9.999f - (static_cast<double>(30.003f) - static_cast<double>(9.999f)) / 50);

    dialog.plotTypeBox()->setCurrentIndex(1);
    pressUpdate(dialog);
    EXPECT_EQ(dialog.title(), QStringLiteral("Max Forces"));
    ASSERT_EQ(dialog.plot()->plottableCount(), 1); // replaced, not added
    const BarData bars = barsOf(dialog.plot()->plottable(0));
    EXPECT_EQ(bars.sum(), 3.0);
    EXPECT_EQ(bars.values.first(), 2.0); // the two 50s
    EXPECT_DOUBLE_EQ(dialog.plot()->yAxis->range().upper, 2.2);

    // Without an open scene Update does nothing.
    s.manager.setScene(nullptr);
    dialog.plotTypeBox()->setCurrentIndex(0);
    pressUpdate(dialog);
    EXPECT_EQ(dialog.title(), QStringLiteral("Max Forces"));
    EXPECT_EQ(dialog.plot()->plottableCount(), 1);
}

TEST(PlotDialog, ForceInfoCasesAndGroupHistogramsOfTheChosenCase)
{
    PlotScene s;
    writeFile(s.gapsTest(QStringLiteral("_forces_INFO.txt")), kForcesInfo);
    zlWinDialogPlot dialog;
    dialog.plotTypeBox()->setCurrentIndex(2);
    QComboBox* cases = dialog.caseBox();
    EXPECT_TRUE(cases->isEnabled());
    EXPECT_EQ(dialog.forcesInfoFile(), s.gapsTest(QStringLiteral("_forces_INFO.txt")));
    ASSERT_EQ(cases->count(), 2);
    EXPECT_EQ(cases->itemText(0), QStringLiteral("/p/cloudA, Delta = 0.1, NumFast = 3"));
    EXPECT_EQ(cases->itemText(1), QStringLiteral("/p/cloudB, Delta = 0.2, Tau = 0.05, NumFast = 1"));
    EXPECT_EQ(dialog.chosenCase(), cases->itemText(0));

    pressUpdate(dialog);
    EXPECT_EQ(dialog.title(), QStringLiteral("Forces by fastener groups"));
    QCustomPlot* plot = dialog.plot();
    ASSERT_EQ(plot->plottableCount(), 2);
    // Groups are drawn from the last: 4.8 has no default fastener and takes part colour 1.
    const BarData wide = barsOf(plot->plottable(0));
    EXPECT_EQ(wide.sum(), 3.0);
    EXPECT_EQ(wide.values.first(), 2.0); // 5 and 5
    EXPECT_EQ(plot->plottable(0)->brush().color(), QColor::fromRgba(0xff9a9a9au));
    const BarData narrow = barsOf(plot->plottable(1));
    EXPECT_EQ(narrow.sum(), 3.0); // 10, 20, 30: the second run's 7 is not read
    EXPECT_EQ(plot->plottable(1)->name(), QStringLiteral("d = 3.2"));
    EXPECT_EQ(plot->plottable(1)->brush().color(), QColor(0x10, 0x20, 0x30, 200));
    EXPECT_EQ(plot->plottable(1)->pen().color(), QColor(0x10, 0x20, 0x30, 200));
    EXPECT_DOUBLE_EQ(plot->xAxis->range().lower, 0.9 * static_cast<double>(4.9995f));
    EXPECT_DOUBLE_EQ(plot->xAxis->range().upper, 1.1 * static_cast<double>(40.004f));
    EXPECT_DOUBLE_EQ(plot->yAxis->range().lower, 0.0);
    EXPECT_DOUBLE_EQ(plot->yAxis->range().upper, 2.2);
    EXPECT_TRUE(plot->legend->visible());
    EXPECT_FALSE(dialog.boundBox()->isEnabled());

    cases->setCurrentIndex(1);
    EXPECT_EQ(dialog.chosenCase(), cases->itemText(1));
    pressUpdate(dialog);
    ASSERT_EQ(plot->plottableCount(), 1);
    EXPECT_EQ(barsOf(plot->plottable(0)).sum(), 2.0);

    // Another type empties the cases; coming back reads the file again.
    dialog.plotTypeBox()->setCurrentIndex(0);
    EXPECT_FALSE(cases->isEnabled());
    EXPECT_EQ(cases->count(), 0);
    writeFile(s.gapsTest(QStringLiteral("_forces_INFO.txt")),
              QByteArray(kForcesInfo) +
                  "\r\n\r\nNEW TEST:\r\n/p/cloudC\r\nDelta = 0.3\r\nNumFast = 2\r\nd 3.2  \r\n");
    dialog.plotTypeBox()->setCurrentIndex(2);
    ASSERT_EQ(cases->count(), 3);
    EXPECT_EQ(cases->itemText(2), QStringLiteral("/p/cloudC, Delta = 0.3, NumFast = 2"));
}

// The info file as the forces run over a cloud writes it: three fasteners of diameter 3.2 at
// points 10 apart, each closing 10 at its own point only; samples with every gap 1.5 and 2.5 at
// delta 0.5 give the group forces 10 and 20.
TEST(PlotDialog, ForceInfoOfAFileTheForcesRunWrote)
{
    PlotScene s;
    zlFakeComputeSeam seam;
    seam.closing = 10.0f;
    seam.reach = 5.0f;
    s.scene.setComputeSeam(&seam);
    s.scene.addStage(QStringLiteral("s"));
    s.scene.setCurrentStage(0);
    s.scene.applyDefaultFasteners();
    for (int h = 0; h < 3; ++h)
        ASSERT_TRUE(s.scene.fillHoleWithDefault(h, h));
    const QString cloud = s.dir.filePath(QStringLiteral("cloud"));
    QDir().mkpath(cloud);
    for (float g : {1.5f, 2.5f}) {
        zlGapSample sample;
        for (int k = 0; k < 3; ++k)
            sample.append(QVector<float>{g});
        s.scene.setInitialGaps(sample);
        ASSERT_TRUE(s.scene.saveRandomGapToBinFile(
            zlOutsidePath(cloud + QStringLiteral("/g") + QString::number(g) + ".bin"), true));
    }
    ASSERT_TRUE(s.scene.calculateForcesForCloud(
        {}, cloud, zlChosenOnCommandLine(s.gapsTest(QStringLiteral("forces"))), 0.5f));

    zlWinDialogPlot dialog;
    dialog.plotTypeBox()->setCurrentIndex(2);
    ASSERT_EQ(dialog.caseBox()->count(), 1);
    EXPECT_EQ(dialog.caseBox()->itemText(0), cloud + QStringLiteral(", Delta = 0.5, NumFast = 3"));
    pressUpdate(dialog);
    ASSERT_EQ(dialog.plot()->plottableCount(), 1);
    EXPECT_EQ(dialog.plot()->plottable(0)->name(), QStringLiteral("d = 3.2"));
    const BarData bars = barsOf(dialog.plot()->plottable(0));
    EXPECT_EQ(bars.values.first(), 1.0);
    EXPECT_EQ(bars.values.last(), 1.0);
    EXPECT_EQ(bars.sum(), 2.0);
}

// What a force info plot shows, in comparable form: each plottable in order with its name,
// colours and bars, then every cell of the legend with the position of its item's plottable.
QStringList forceInfoState(QCustomPlot* plot)
{
    QStringList out;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        QCPAbstractPlottable* p = plot->plottable(i);
        const BarData bars = barsOf(p);
        QString line = QStringLiteral("%1 %2 pen %3 brush %4 width %5:")
                           .arg(i)
                           .arg(p->name())
                           .arg(p->pen().color().rgba(), 0, 16)
                           .arg(p->brush().color().rgba(), 0, 16)
                           .arg(qobject_cast<QCPBars*>(p)->width());
        for (int k = 0; k < bars.keys.size(); ++k)
            line += QStringLiteral(" %1=%2").arg(bars.keys.at(k)).arg(bars.values.at(k));
        out << line;
    }
    QCPLegend* legend = plot->legend;
    out << QStringLiteral("legend %1 x %2, %3 items")
               .arg(legend->rowCount())
               .arg(legend->columnCount())
               .arg(legend->itemCount());
    for (int r = 0; r < legend->rowCount(); ++r)
        for (int c = 0; c < legend->columnCount(); ++c) {
            auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->element(r, c));
            int owner = -1;
            for (int i = 0; item && i < plot->plottableCount() && owner < 0; ++i)
                if (plot->plottable(i) == item->plottable())
                    owner = i;
            out << QStringLiteral("cell %1 %2: %3").arg(r).arg(c).arg(owner);
        }
    return out;
}

// Many groups: a table with diameters one tolerance apart, a diameter twice (the first entry
// wins), a library with a name twice (the first entry wins) and names it lacks, and groups
// without an entry. The indexed form draws what the literal one draws, in the same order, and
// fills the legend's cells as the plot's own adding does: on a fresh legend, one that wraps after
// two items rows first (as the verification plot leaves it) and one that wraps after three
// columns first.
TEST(PlotDialog, ForceInfoIndexedFormMatchesTheLiteralOne)
{
    PlotScene s;
    s.scene.defaultFasteners.clear();
    const int groups = 300;
    auto tableEntry = [&](float diameter, const QString& name) {
        zlFastenerHoleLink entry;
        entry.diameter = diameter;
        entry.fastenerName = name;
        s.scene.defaultFasteners.append(entry);
    };
    // Entry 2 sits just inside the tolerance above group 7's diameter; group 7's own entry comes
    // last and loses. Group 11's diameter is listed twice, "N11" first.
    for (int g = 0; g < groups; ++g)
        if (g != 7)
            tableEntry(2.0f + 0.01f * static_cast<float>(g), QStringLiteral("N%1").arg(g % 150));
    s.scene.defaultFasteners.insert(2, s.scene.defaultFasteners.at(2));
    s.scene.defaultFasteners[2].diameter = 2.07f + 0.6e-5f;
    s.scene.defaultFasteners[2].fastenerName = QStringLiteral("N140");
    tableEntry(2.11f, QStringLiteral("N149"));
    tableEntry(2.07f, QStringLiteral("N0"));
    for (int k = 0; k < 120; ++k) {
        zlFixtureTerm* entry = s.scene.fastenerLibrary.addNew(1);
        entry->name = QStringLiteral("N%1").arg(k == 119 ? 11 : k);
        entry->diameter = 1.0f + 0.5f * static_cast<float>(k);
        entry->color = 0xff000000u + static_cast<quint32>(k) * 0x010203u;
    }
    // The header's diameters, 20 of them with no entry at all; three samples.
    QByteArray text = "\r\n\r\nNEW TEST:\r\n/p/many\r\nDelta = 0.1\r\nNumFast = 9\r\nd ";
    for (int g = 0; g < groups; ++g)
        text += QByteArray::number(g < 280 ? 2.0 + 0.01 * g : 50.0 + g, 'g', 6) + "  ";
    text += "\r\n";
    for (int sample = 0; sample < 3; ++sample) {
        text += "s" + QByteArray::number(sample) + ".bin";
        for (int g = 0; g < groups; ++g)
            text += "  " + QByteArray::number((g * 37 + sample * 11) % 50) + ".000";
        text += "\r\n";
    }
    writeFile(s.gapsTest(QStringLiteral("_forces_INFO.txt")), text);

    const struct {
        const char* name;
        int wrap;
        QCPLayoutGrid::FillOrder order;
    } legends[] = {{"fresh", -1, QCPLayoutGrid::foRowsFirst},
                   {"two, rows first", 2, QCPLayoutGrid::foRowsFirst},
                   {"three, columns first", 3, QCPLayoutGrid::foColumnsFirst}};
    for (const auto& legend : legends) {
        SCOPED_TRACE(legend.name);
        QStringList states[2];
        for (zlSearchForm form : {zlSEARCH_INDEXED, zlSEARCH_LITERAL}) {
            zlWinDialogPlot dialog;
            dialog.plotTypeBox()->setCurrentIndex(2);
            ASSERT_EQ(dialog.caseBox()->count(), 1);
            if (legend.wrap >= 0) {
                dialog.plot()->legend->setWrap(legend.wrap);
                dialog.plot()->legend->setFillOrder(legend.order);
            }
            dialog.plotForceInfo(s.scene, QStringLiteral("x"), QStringLiteral("y"), form);
            states[form] = forceInfoState(dialog.plot());
        }
        EXPECT_EQ(states[zlSEARCH_INDEXED], states[zlSEARCH_LITERAL]);
        ASSERT_EQ(states[zlSEARCH_LITERAL].size(), groups + 1 + groups);
        // Drawn from the last group: plottable 0 is group 299 (no entry: part colour 299 % 50).
        EXPECT_TRUE(states[zlSEARCH_LITERAL].at(0).startsWith(
            QStringLiteral("0  pen %1").arg(QColor::fromRgba(s.scene.partColors[299 % 50]).rgba(), 0, 16)));
        // Group 7 takes entry 2's "N140", unknown to the library; group 11 takes "N11", the
        // library's first of that name (colour 11 x 0x010203, alpha 200).
        EXPECT_TRUE(states[zlSEARCH_LITERAL]
                        .at(groups - 1 - 7)
                        .startsWith(QStringLiteral("%1  pen %2")
                                        .arg(groups - 1 - 7)
                                        .arg(QColor::fromRgba(s.scene.partColors[7]).rgba(), 0, 16)));
        EXPECT_TRUE(states[zlSEARCH_LITERAL]
                        .at(groups - 1 - 11)
                        .startsWith(QStringLiteral("%1 d = 6.5 pen c80b1621").arg(groups - 1 - 11)));
    }
}

TEST(PlotDialog, MissingForcesInfoFileLeavesCasesAndPlotEmpty)
{
    PlotScene s;
    zlWinDialogPlot dialog;
    dialog.plotTypeBox()->setCurrentIndex(2);
    EXPECT_EQ(dialog.caseBox()->count(), 0);
    pressUpdate(dialog);
    EXPECT_EQ(dialog.plot()->plottableCount(), 0);
}

// A colleague's pipe at the name of the forces runs' record is not waited on: no case, no plot.
TEST(PlotDialog, APipeAtTheForcesInfoFileLeavesCasesAndPlotEmpty)
{
    PlotScene s;
    ASSERT_TRUE(QDir().mkpath(s.gapsTest(QString())));
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, s.gapsTest(QStringLiteral("_forces_INFO.txt"))));
    zlWinDialogPlot dialog;
    ::alarm(60); // a dialog that waits on the pipe is ended here, and the test with it
    dialog.plotTypeBox()->setCurrentIndex(2);
    EXPECT_EQ(dialog.forcesInfoFile(), s.gapsTest(QStringLiteral("_forces_INFO.txt")));
    EXPECT_EQ(dialog.caseBox()->count(), 0);
    pressUpdate(dialog);
    ::alarm(0);
    EXPECT_EQ(dialog.plot()->plottableCount(), 0);
}

// A link at the project's "gaps_TEST", relative as a received project ships it, to a folder of the
// user's with a forces record of its own: the record is not looked for there, no case is offered.
TEST(PlotDialog, ALinkAtTheTestFolderOffersNoRecordOfWhereItLeads)
{
    PlotScene s;
    QTemporaryDir other;
    writeFile(other.filePath(QStringLiteral("_forces_INFO.txt")), kForcesInfo);
    ASSERT_TRUE(s.scene.ownFilesFolder()); // held from here on
    const QString link = s.dir.path() + QStringLiteral("/gaps_TEST");
    ASSERT_EQ(::symlink(QFile::encodeName(QDir(s.dir.path()).relativeFilePath(other.path())).constData(),
                        QFile::encodeName(link).constData()),
              0);
    zlWinDialogPlot dialog;
    dialog.plotTypeBox()->setCurrentIndex(2);
    EXPECT_EQ(dialog.forcesInfoFile(), QString());
    EXPECT_EQ(dialog.caseBox()->count(), 0);
}

// Without forces of a cloud in the session "Mean Forces" and "Max Forces" ask for the table a
// forces run writes and plot its column; with no table they say what they need (a file chosen that
// is no table, why it is none), and so does
// "Verify result" without its results file.
TEST(PlotDialog, WithoutForcesTheTableIsAskedForAndTheBoxSaysWhatIsNeeded)
{
    const QString noForces =
        "There are no forces to plot. Run \"Calculate forces for gap cloud\" first, or open "
        "the results table it writes (\"HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\").";
    enum Answer { CANCEL, TABLE, OTHER, PIPE };
    const struct {
        const char* name;
        int type;
        Answer answer;
        double barsSum; // -1: nothing drawn, the box shown
        double firstBar;
    } cases[] = {{"mean, cancelled", 0, CANCEL, -1, 0},
                 {"mean, a table", 0, TABLE, 4, 3},
                 {"max, a table", 1, TABLE, 4, 1},
                 {"max, another file", 1, OTHER, -1, 0},
                 {"mean, a pipe", 0, PIPE, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotScene s;
        // Means 2, 2, 2, 7 and maxima 1, 5, 5, 5 per hole.
        writeFile(s.gapsTest("Forces_results/res.txt"), "HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n"
                                                        "0       0       0       0       2       1\r\n"
                                                        "1       10       0       0       2       5\r\n"
                                                        "2       20       0       0       2       5\r\n"
                                                        "3       30       0       0       7       5\r\n");
        writeFile(s.gapsTest("Forces_results/other.txt"), "1 2 3\r\n");
        ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, s.gapsTest("Forces_results/pipe.txt")));
        s.host.fileAnswers.enqueue(c.answer == CANCEL  ? QString()
                                   : c.answer == TABLE ? s.gapsTest("Forces_results/res.txt")
                                   : c.answer == PIPE  ? s.gapsTest("Forces_results/pipe.txt")
                                                       : s.gapsTest("Forces_results/other.txt"));
        zlWinDialogPlot dialog;
        dialog.plotTypeBox()->setCurrentIndex(c.type);
        ::alarm(60); // a plot that waits on the pipe is ended here, and the test with it
        pressUpdate(dialog);
        ::alarm(0);
        ASSERT_EQ(s.host.fileDialogs.size(), 1);
        EXPECT_EQ(s.host.fileDialogs.at(0).text, s.gapsTest("Forces_results/"));
        if (c.barsSum < 0) {
            EXPECT_EQ(dialog.plot()->plottableCount(), 0);
            ASSERT_EQ(s.host.messages.size(), 1);
            EXPECT_EQ(s.host.messages.at(0).title, c.type == 0 ? "Mean Forces" : "Max Forces");
            // A file chosen that is no table says why, not that a run is needed.
            const QString other = "\"" + s.gapsTest("Forces_results/other.txt") + "\"";
            const QString pipe = "\"" + s.gapsTest("Forces_results/pipe.txt") + "\"";
            EXPECT_EQ(s.host.messages.at(0).text,
                      c.answer == CANCEL  ? noForces
                      : c.answer == OTHER ? "The forces table is not plotted: line 1 of " + other +
                                                ": it is no forces table: it does not start with \"HoleId\""
                                          : "The forces table is not plotted: " + pipe +
                                                ": it is a pipe, not a regular file");
            continue;
        }
        EXPECT_TRUE(s.host.messages.isEmpty());
        ASSERT_EQ(dialog.plot()->plottableCount(), 1);
        const BarData bars = barsOf(dialog.plot()->plottable(0));
        EXPECT_EQ(bars.sum(), c.barsSum);
        EXPECT_EQ(bars.values.first(), c.firstBar);
    }

    PlotScene s;
    zlWinDialogPlot dialog;
    dialog.plotTypeBox()->setCurrentIndex(3);
    pressUpdate(dialog);
    EXPECT_EQ(dialog.plot()->plottableCount(), 0);
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages.at(0).title, "Verify results");
    EXPECT_EQ(s.host.messages.at(0).text, "There are no verification results to plot in\r\n\"" +
                                              s.gapsTest("Verify_results/results_data.txt") +
                                              "\"\r\nRun \"Verify arrangement for gap cloud\" first.");
}

TEST(PlotDialog, VerificationBarsSplitAtTheBoundWithDistributionFunction)
{
    zlScriptedHost host;
    zlWinDialogPlot dialog;
    zlVerifyResults results;
    results.histogram = {{0.1f, 1.0f}, {0.2f, 2.0f}, {0.3f, 1.0f}};
    results.count = 4.0f;
    dialog.plotVerifyEdf(results);
    QCustomPlot* plot = dialog.plot();
    ASSERT_EQ(plot->plottableCount(), 4);
    QCPAbstractPlottable* below = plot->plottable(0);
    QCPAbstractPlottable* above = plot->plottable(1);
    EXPECT_EQ(below->name(), QStringLiteral("Less than 0.200 mm"));
    EXPECT_EQ(above->name(), QStringLiteral("Greater than 0.200 mm"));
    // The class at 0.2 lies on the bound: below it.
    EXPECT_EQ(barsOf(below).keys, (QVector<double>{0.1f, 0.2f}));
    EXPECT_EQ(barsOf(below).values, (QVector<double>{1, 2}));
    EXPECT_EQ(barsOf(above).keys, (QVector<double>{0.3f}));
    EXPECT_EQ(below->brush().color(), QColor(0, 51, 255));
    EXPECT_EQ(below->pen().color(), QColor(0, 51, 102));
    EXPECT_EQ(above->brush().color(), QColor(204, 0, 0));
    EXPECT_EQ(above->pen().color(), QColor(128, 0, 0));
    EXPECT_DOUBLE_EQ(qobject_cast<QCPBars*>(below)->width(),
                     static_cast<double>(0.2f) - static_cast<double>(0.1f));

    // c = (0.1 + 0.2) / 4 = 0.075; steps of 1/4, 2/4, 1/4.
    QCPAbstractPlottable* edf = plot->plottable(2);
    EXPECT_EQ(edf->name(), QStringLiteral("Statistical curve (EDF)"));
    EXPECT_EQ(edf->pen().color(), QColor(0, 102, 0));
    EXPECT_EQ(edf->pen().width(), 3);
    const QVector<QPointF> points = pointsOf(edf);
    const double c = (static_cast<double>(0.1f) + static_cast<double>(0.2f)) / 4;
    ASSERT_EQ(points.size(), 4);
    const double xs[4] = {0.1f - c, 0.1f + c, 0.2f + c, 0.3f + c};
    const double ys[4] = {0, 0.25, 0.75, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(points.at(k).x(), xs[k]) << k;
        EXPECT_DOUBLE_EQ(points.at(k).y(), ys[k]) << k;
    }
    QCPAbstractPlottable* line = plot->plottable(3);
    EXPECT_EQ(line->name(), QStringLiteral("0.200 mm bound"));
    EXPECT_EQ(line->pen().style(), Qt::DashLine);
    EXPECT_EQ(line->pen().width(), 2);
    EXPECT_EQ(line->pen().color(), QColor(Qt::black));
    EXPECT_EQ(pointsOf(line), (QVector<QPointF>{{0.2f, 0.0}, {0.2f, 1.0}}));

    QCPAxisRect* rect = dialog.distributionRect();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(edf->keyAxis(), rect->axis(QCPAxis::atBottom));
    EXPECT_EQ(edf->valueAxis(), rect->axis(QCPAxis::atLeft));
    EXPECT_EQ(below->keyAxis(), plot->xAxis);
    QCPLayoutGrid* layout = plot->plotLayout();
    EXPECT_EQ(layout->element(0, 1), rect);
    EXPECT_EQ(layout->columnStretchFactors(), (QList<double>{4, 3}));
    EXPECT_EQ(layout->rowStretchFactors(), (QList<double>{5}));
    EXPECT_TRUE(plot->legend->visible());
    EXPECT_EQ(plot->legend->wrap(), 2);
    EXPECT_EQ(plot->legend->fillOrder(), QCPLayoutGrid::foRowsFirst);
    EXPECT_EQ(plot->legend->maximumSize(), QSize(1000, 80));
    // Rows first: the first two items down the first column.
    EXPECT_EQ(plot->legend->itemWithPlottable(below), plot->legend->element(0, 0));
    EXPECT_EQ(plot->legend->itemWithPlottable(above), plot->legend->element(1, 0));
    EXPECT_EQ(plot->legend->itemWithPlottable(edf), plot->legend->element(0, 1));
    EXPECT_EQ(plot->legend->itemWithPlottable(line), plot->legend->element(1, 1));
    EXPECT_EQ(plot->xAxis->label(), QStringLiteral("gap [mm]"));
    EXPECT_EQ(rect->axis(QCPAxis::atBottom)->label(), QStringLiteral("gap [mm]"));
    EXPECT_TRUE(plot->yAxis->label().isEmpty());
    // Rescaled to the data.
    EXPECT_DOUBLE_EQ(rect->axis(QCPAxis::atLeft)->range().upper, 1.0);
    EXPECT_DOUBLE_EQ(rect->axis(QCPAxis::atBottom)->range().lower, xs[0]);
}

TEST(PlotDialog, VerificationPlotFromTheResultsFileAtScaleThree)
{
    PlotScene s;
    writeFile(s.gapsTest(QStringLiteral("Verify_results/results_data.txt")), evenResults());
    zlWinDialogPlot dialog;
    dialog.scaleBox()->setValue(3);
    ASSERT_TRUE(dialog.plotVerifyResults(s.scene));
    EXPECT_EQ(dialog.plotTypeBox()->currentIndex(), 3);
    QCustomPlot* plot = dialog.plot();
    ASSERT_EQ(plot->plottableCount(), 4);
    const BarData below = barsOf(plot->plottable(0));
    const BarData above = barsOf(plot->plottable(1));
    // 202 = 67 x 3 + 1: 68 bars at 0.01, 0.04, ..., 1.99 and 2.01; 0.01 .. 0.19 are below 0.2.
    EXPECT_EQ(below.keys.size(), 7);
    EXPECT_EQ(above.keys.size(), 61);
    EXPECT_NEAR(below.keys.last(), 0.19, 1e-7);
    EXPECT_NEAR(above.keys.first(), 0.22, 1e-7);
    EXPECT_EQ(above.keys.last(), static_cast<double>(2.01f));
    EXPECT_EQ(above.values.last(), 1.0);
    EXPECT_EQ(below.sum() + above.sum(), 202.0);
    EXPECT_EQ(std::count(above.values.begin(), above.values.end(), 3.0), 60);
    EXPECT_NEAR(qobject_cast<QCPBars*>(plot->plottable(0))->width(), 0.03, 1e-7);
    // From x0 - c to 1, one point per class: x0 = 0, x1 = 0.01, c = 0.0025.
    const QVector<QPointF> edf = pointsOf(plot->plottable(2));
    ASSERT_EQ(edf.size(), 203);
    EXPECT_NEAR(edf.first().x(), -0.0025, 1e-9);
    EXPECT_EQ(edf.first().y(), 0.0);
    EXPECT_NEAR(edf.last().x(), 2.0125, 1e-6);
    EXPECT_NEAR(edf.last().y(), 1.0, 1e-12);
}

TEST(PlotDialog, UnreadableResultsDrawNothing)
{
    PlotScene s;
    zlWinDialogPlot dialog;
    EXPECT_FALSE(dialog.plotVerifyResults(s.scene));
    writeFile(s.gapsTest(QStringLiteral("Verify_results/results_data.txt")), "1 2 3\r\n0.1 0.2\r\n");
    EXPECT_FALSE(dialog.plotVerifyResults(s.scene));
    EXPECT_EQ(dialog.plot()->plottableCount(), 0);
    EXPECT_EQ(dialog.distributionRect(), nullptr);
    EXPECT_EQ(dialog.plotTypeBox()->currentIndex(), 0);
}

TEST(PlotDialog, AnotherPlotTypeRemovesTheDistributionRect)
{
    PlotScene s;
    writeFile(s.gapsTest(QStringLiteral("Verify_results/results_data.txt")), evenResults());
    s.net->holeForceSums = {1, 2, 3};
    zlWinDialogPlot dialog;
    dialog.plotTypeBox()->setCurrentIndex(3);
    pressUpdate(dialog);
    EXPECT_EQ(dialog.title(), QStringLiteral("Verify results"));
    EXPECT_TRUE(dialog.boundBox()->isEnabled());
    ASSERT_NE(dialog.distributionRect(), nullptr);
    EXPECT_EQ(dialog.plot()->plotLayout()->columnCount(), 2);
    // A second press replaces the plottables and keeps the one rectangle.
    pressUpdate(dialog);
    EXPECT_EQ(dialog.plot()->plottableCount(), 4);
    EXPECT_EQ(dialog.plot()->axisRectCount(), 2);

    dialog.plotTypeBox()->setCurrentIndex(0);
    pressUpdate(dialog);
    EXPECT_EQ(dialog.distributionRect(), nullptr);
    EXPECT_EQ(dialog.plot()->axisRectCount(), 1);
    EXPECT_EQ(dialog.plot()->plotLayout()->columnCount(), 1);
    EXPECT_EQ(dialog.plot()->plottableCount(), 1);

    // Back to the verification plot: the rectangle comes back beside the main axes.
    dialog.plotTypeBox()->setCurrentIndex(3);
    pressUpdate(dialog);
    ASSERT_NE(dialog.distributionRect(), nullptr);
    EXPECT_EQ(dialog.plot()->plotLayout()->element(0, 1), dialog.distributionRect());
}

// Renders a verification plot of gaps 0, 0.002, ..., 0.6 at bound 0.3 and keeps it as
// "verification_plot.png" in the test's folder; both bar colours and the curve's are drawn.
TEST(PlotDialog, RenderedVerificationPlotIsKeptAsPng)
{
    PlotScene s;
    zlVerifyResults written;
    QVector<float> gaps;
    for (int k = 0; k <= 300; ++k)
        gaps.append(0.002f * static_cast<float>(k));
    written.addSample(gaps);
    written.write(s.scene);
    zlWinDialogPlot dialog;
    dialog.plotTypeBox()->setCurrentIndex(3);
    dialog.boundBox()->setValue(0.3);
    dialog.scaleBox()->setValue(2);
    pressUpdate(dialog);
    const QString png = QDir::current().filePath(QStringLiteral("verification_plot.png"));
    ASSERT_TRUE(dialog.plot()->savePng(png, 800, 480));
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 480));
    bool blue = false;
    bool red = false;
    bool green = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xffffff;
            blue = blue || p == 0x0033ff;
            red = red || p == 0xcc0000;
            green = green || p == 0x006600;
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
}

// A forces table, a forces info file or the verification results holding a value that is no
// finite number (or a word where a number stands) are told with the file, the line and the
// field, and nothing is drawn; "nan" used to pass into the histograms.
TEST(PlotDialog, ValuesThatAreNoFiniteNumbersAreToldAndNotPlotted)
{
    QByteArray infoWithNan = kForcesInfo;
    infoWithNan.replace("s2.bin  20.000  5.000", "s2.bin  20.000  nan");
    QByteArray resultsWithNan = evenResults();
    resultsWithNan.replace("100 60 202", "100 inf 202");
    const struct {
        const char* name;
        int type;
        const char* file; // below "gaps_TEST"
        QByteArray bytes;
        const char* title;
        const char* words; // "@" for the file
    } cases[] = {
        {"a mean force", 0, "Forces_results/res.txt",
         "HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n0  0  0  0  2  1\r\n1  10  0  0  nan  5\r\n",
         "Mean Forces",
         "The forces table is not plotted: line 3 of @, field MeanForce: \"nan\" is not a finite number"},
        {"a max force word", 1, "Forces_results/res.txt",
         "HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n0  0  0  0  2  many\r\n", "Max Forces",
         "The forces table is not plotted: line 2 of @, field MaxForce: \"many\" is not a number"},
        {"a group force", 2, "_forces_INFO.txt", infoWithNan, "Forces by fastener groups",
         "The forces are not plotted: line 9 of @, field force: \"nan\" is not a finite number"},
        {"the verification sum of squares", 3, "Verify_results/results_data.txt", resultsWithNan,
         "Verify results",
         "The verification results are not plotted: line 1 of @, field sum of squares: \"inf\" is not a "
         "finite "
         "number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotScene s;
        const QString file = s.gapsTest(QString::fromLatin1(c.file));
        writeFile(file, c.bytes);
        s.host.fileAnswers.enqueue(file);
        zlWinDialogPlot dialog;
        dialog.plotTypeBox()->setCurrentIndex(c.type);
        pressUpdate(dialog);
        EXPECT_EQ(dialog.plot()->plottableCount(), 0);
        ASSERT_EQ(s.host.messages.size(), 1);
        EXPECT_EQ(s.host.messages.at(0).title, c.title);
        EXPECT_EQ(s.host.messages.at(0).text, QString::fromLatin1(c.words).replace('@', "\"" + file + "\""));
    }
}

// The forces table, the forces info and the verification results are read as the release before
// read them, or refused with their words in the box (never "nothing to plot, run … first" of a
// file that is there): a last line without its line end is whole with its count of fields (the
// verification record's last line has none as written) and cut short of it; a word, a D exponent,
// a byte-order mark before a number and a zero byte are told.
TEST(PlotDialog, EveryVariantOfThePlottedFilesIsReadOrRefusedInWords)
{
    const QByteArray table =
        "HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n0 0 0 0 2 1\r\n1 10 0 0 7 5.5\r\n";
    const QByteArray info = "\r\n\r\nNEW TEST:\r\n/p/cloudA\r\nDelta = 0.1\r\nNumFast = 3\r\nd 3.2  4.8\r\n"
                            "s1.bin  10.000  5.000\r\ns2.bin  20.000  5.500\r\n";
    QByteArray results = "100 60 202\r\n";
    for (int k = 0; k < 202; ++k)
        results += QByteArray::number(k * 0.01, 'g', 6) + " ";
    results += "\r\n";
    for (int k = 0; k < 201; ++k)
        results += "1 ";
    results += "12"; // as written: no line end after the counts
    const QString dExponent = " is not a number: a D exponent is not read, an E exponent is";
    const QString bom = " is not a number: the text starts with a byte-order mark (EF BB BF), which no 8-bit "
                        "text holds";
    const QString markedSum = QString::fromLatin1("line 1 of @, field sum: \"\xEF\xBB\xBF"
                                                  "100\"") +
                              bom;
    const QString cut = "line %1 of @: it has no line end: the file ends inside it";
    const QString zero = "line %1 of @ holds a zero byte: it is no text";
    const auto spoil = [](QByteArray text, const char* from, const QByteArray& to) {
        return text.replace(from, to);
    };
    const struct {
        const char* name;
        int type;
        QByteArray text;
        QString words; // empty: plotted; "@" for the file
    } cases[] = {
        {"table whole", 0, table, {}},
        {"table without its final line end", 0, table.chopped(2), {}},
        {"table LF", 0, spoil(table, "\r\n", "\n"), {}},
        {"table with a final blank line", 0, table + "\r\n", {}},
        {"table cut inside its last number", 0, table.chopped(3), {}},
        {"table cut a field short", 0, table.chopped(6), cut.arg(3)},
        {"table cut at a line end", 0, table.left(table.indexOf("1 10")), {}},
        {"table word", 0, spoil(table, "7 5.5", "7x 5.5"),
         "line 3 of @, field MeanForce: \"7x\" is not a number"},
        {"table D exponent", 0, spoil(table, "7 5.5", "7D0 5.5"),
         "line 3 of @, field MeanForce: \"7D0\"" + dExponent},
        {"table byte-order mark", 0, "\xEF\xBB\xBF" + table,
         "line 1 of @: it is no forces table: it does not start with \"HoleId\""},
        {"table zero byte", 0, spoil(table, "7 5.5", QByteArray("7\0 5.5", 6)), zero.arg(3)},
        {"table empty", 0, "", "@: it is empty"},
        {"info whole", 2, info, {}},
        {"info without its final line end", 2, info.chopped(2), {}},
        {"info LF", 2, spoil(info, "\r\n", "\n"), {}},
        {"info with a final blank line", 2, info + "\r\n", {}},
        {"info cut inside its last number", 2, info.chopped(3), {}},
        {"info cut a field short", 2, info.chopped(9), cut.arg(9)},
        {"info cut at a line end", 2, info.left(info.indexOf("s2.bin")), {}},
        {"info word", 2, spoil(info, "20.000", "2x.000"),
         "line 9 of @, field force: \"2x.000\" is not a number"},
        {"info D exponent", 2, spoil(info, "20.000", "2.0D1"),
         "line 9 of @, field force: \"2.0D1\"" + dExponent},
        {"info byte-order mark", 2, "\xEF\xBB\xBF" + info, {}},
        {"info zero byte", 2, spoil(info, "20.000", QByteArray("20\0.000", 7)), zero.arg(9)},
        {"info empty", 2, "", "@: it is empty"},
        {"results as written", 3, results, {}},
        {"results with a final line end", 3, results + "\r\n", {}},
        {"results LF", 3, spoil(results, "\r\n", "\n"), {}},
        {"results with a final blank line", 3, results + "\r\n\r\n", {}},
        {"results cut inside its last number", 3, results.chopped(1), {}},
        {"results cut a field short", 3, results.chopped(3), cut.arg(3)},
        {"results cut at a line end", 3, results.left(results.lastIndexOf("\r\n") + 2),
         "@: it holds 2 of the 3 lines of a verification record (sums, class centres, class counts)"},
        {"results word", 3, spoil(results, "100 60", "100 6x"),
         "line 1 of @, field sum of squares: \"6x\" is not a number"},
        {"results D exponent", 3, spoil(results, "100 60", "100 6D1"),
         "line 1 of @, field sum of squares: \"6D1\"" + dExponent},
        {"results byte-order mark", 3, "\xEF\xBB\xBF" + results, markedSum},
        {"results zero byte", 3, spoil(results, "100 60", QByteArray("100\0 60", 7)), zero.arg(1)},
        {"results empty", 3, "", "@: it is empty"},
    };
    const char* const files[] = {"Forces_results/res.txt", "", "_forces_INFO.txt",
                                 "Verify_results/results_data.txt"};
    const char* const said[] = {"The forces table is not plotted: ", "",
                                "The forces are not plotted: ", "The verification results are not plotted: "};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotScene s;
        const QString file = s.gapsTest(QString::fromLatin1(files[c.type]));
        writeFile(file, c.text);
        s.host.fileAnswers.enqueue(file);
        zlWinDialogPlot dialog;
        dialog.plotTypeBox()->setCurrentIndex(c.type);
        pressUpdate(dialog);
        if (c.words.isEmpty()) {
            EXPECT_TRUE(s.host.messages.isEmpty()) << qPrintable(s.host.messages.value(0).text);
            EXPECT_GT(dialog.plot()->plottableCount(), 0);
            continue;
        }
        EXPECT_EQ(dialog.plot()->plottableCount(), 0);
        EXPECT_EQ(s.host.messages.size(), 1);
        EXPECT_EQ(s.host.messages.value(0).text,
                  said[c.type] + QString(c.words).replace('@', "\"" + file + "\""));
    }
}
