// The statistics plot dialog: histograms of the hole forces and of the group forces of a forces
// run over a cloud, the gap distribution of the last verification run with its distribution
// function, and the bare histogram window of one list of values.
#pragma once

#include "calc/search_form.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

class QCloseEvent;
class QComboBox;
class QCPAxisRect;
class QCPBars;
class QCustomPlot;
class QDoubleSpinBox;
class QSpinBox;
class zlNetScene;
class zlVerifyResults;

// The edges and the largest count of a histogram.
struct zlHistogramRange {
    float lower = 0.0f;
    float upper = 0.0f;
    float largestCount = 0.0f;
};

// The histogram of the values over B bins between the values' extremes widened by a ten
// thousandth of their size: bin centres and counts. Both bin ends are closed, so a value on an
// inner edge counts in both neighbours. No values or no bins: both lists empty, the range zero.
void zlHistogram(const QVector<float>& values, int bins, QVector<double>& centres, QVector<double>& counts,
                 zlHistogramRange& range);

class zlWinDialogPlot : public QDialog
{
    Q_OBJECT
  public:
    // The main form: plot type, cases of the forces info file, bound, bar width scale and plot.
    explicit zlWinDialogPlot(QWidget* parent = nullptr);
    // The histogram window of the values, already drawn.
    zlWinDialogPlot(const QVector<float>& values, QWidget* parent = nullptr);
    ~zlWinDialogPlot() override;

    // The title text and window title.
    void setTitle(const QString& text);
    // The bar colour; the most recently added plottable takes it as pen and solid brush.
    void setColor(const QColor& colour);
    // Reads the project's verification results and draws them; false, drawing nothing, when
    // they cannot be read (why, when asked, names a word or a value that is no finite number).
    bool plotVerifyResults(const zlNetScene& scene, QString* why = nullptr);
    // Bars of the merged classes split at the bound, the distribution function beside them and
    // the bound line.
    void plotVerifyEdf(const zlVerifyResults& results);
    // One histogram of the values on the main axes.
    void plotHistogram(const QVector<float>& values, const QString& xLabel, const QString& yLabel);
    // The histograms of the hole-diameter groups of the chosen case of the forces info file. The
    // indexed form finds each group's fastener through indices and fills the legend in one pass;
    // the literal form scans the tables and lets the plot add each legend item.
    void plotForceInfo(const zlNetScene& scene, const QString& xLabel, const QString& yLabel,
                       zlSearchForm form = zlSEARCH_INDEXED);

    QString title() const { return m_title; }
    QColor color() const { return m_color; }
    float bound() const { return m_boundValue; }
    int barScale() const { return m_barScale; }
    QString forcesInfoFile() const { return m_forcesInfoFile; }
    QString chosenCase() const { return m_case; }
    QCustomPlot* plot() const { return m_plot; }
    // The axis rectangle of the distribution function; null unless the verification plot is shown.
    QCPAxisRect* distributionRect() const { return m_edfRect; }
    // The widgets of the main form; null in the histogram window.
    QComboBox* plotTypeBox() const { return m_plotType; }
    QComboBox* caseBox() const { return m_cases; }
    QDoubleSpinBox* boundBox() const { return m_bound; }
    QSpinBox* scaleBox() const { return m_scale; }

  public slots:
    void onButtonUpload();
    void onChangedBound(double value);
    void onChangedScale(int value);
    void onChangedPlotType(const QString& text);
    void onChangedCase(const QString& text);

  protected:
    // Closing by the frame ends the dialog with the result -1.
    void closeEvent(QCloseEvent* event) override;

  private:
    void makePlotWidget();
    // A bar series on the main axes of the histogram's bins.
    QCPBars* addHistogramBars(const QVector<double>& centres, const QVector<double>& counts,
                              const zlHistogramRange& range, int bins);
    void removeDistributionRect();
    // Removes every plottable and legend item in time linear in their number (the plot's own
    // clearing takes them one by one from the back, each time laying out the legend again).
    void clearPlottables();

    QString m_title;
    QString m_forcesInfoFile;
    QString m_case;
    QColor m_color = Qt::black;
    float m_boundValue = 0.2f;
    int m_barScale = 1;

    QCustomPlot* m_plot = nullptr;
    QCPAxisRect* m_edfRect = nullptr;
    QComboBox* m_plotType = nullptr;
    QComboBox* m_cases = nullptr;
    QDoubleSpinBox* m_bound = nullptr;
    QSpinBox* m_scale = nullptr;
};
