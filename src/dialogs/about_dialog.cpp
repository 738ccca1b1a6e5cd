// The About box: fonts of the labels, the read-only table and its rows.
#include "dialogs/about_dialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>

#include <iterator>

namespace
{

// The default sans-serif family at a size.
QFont sansFont(int points)
{
    QFont font;
    font.setFamily(QString());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    return font;
}

struct zlAboutRow {
    const char* contributor;
    const char* affiliation;
    const char* email;
};

const zlAboutRow kAboutRows[] = {
    {"Contact solvers and calculation nets", "ZELT Simulator project", ""},
    {"Fastener arrangement and verification", "ZELT Simulator project", ""},
    {"Initial gaps and best fit", "ZELT Simulator project", ""},
    {"User interface and 3D view", "ZELT Simulator project", ""},
};

} // namespace

zlDlgAbout::zlDlgAbout(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    label->setFont(sansFont(12));
    label_2->setFont(label->font());
    label_3->setFont(sansFont(10));
    label_3->setText(tr("Simulation of the assembly of thin-walled parts joined by fasteners"));
    label_2->setText(tr("Built with Qt %1").arg(QLatin1String(QT_VERSION_STR)));

    m_tableAbout->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableAbout->horizontalHeader()->setStretchLastSection(true);
    const bool sorting = m_tableAbout->isSortingEnabled();
    m_tableAbout->setSortingEnabled(false);
    m_tableAbout->setRowCount(int(std::size(kAboutRows)));
    int row = 0;
    for (const zlAboutRow& r : kAboutRows) {
        m_tableAbout->setItem(row, 0, new QTableWidgetItem(tr(r.contributor)));
        m_tableAbout->setItem(row, 1, new QTableWidgetItem(tr(r.affiliation)));
        m_tableAbout->setItem(row, 2, new QTableWidgetItem(QString::fromLatin1(r.email)));
        ++row;
    }
    m_tableAbout->setSortingEnabled(sorting);
    // Every column as wide as its widest text; the last takes what is left.
    m_tableAbout->resizeColumnsToContents();

    // The name line leaves room on the right for the box's Close button.
    const QRect line = label_2->geometry();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("m_buttons"));
    const int width = 200;
    label_2->setGeometry(line.x(), line.y(), line.width() - width - 10, line.height());
    buttons->setGeometry(line.right() - width + 1, line.y(), width, line.height());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
