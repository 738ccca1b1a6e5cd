// The default-fastener dialog.
#include "dialogs/default_fasteners_dialog.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "dialogs/fixture_dialog_support.h"
#include "dialogs/fixture_select_dialog.h"
#include "dialogs/win_work.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

#include <QIcon>

// Edits the scene's list of default fasteners by hole diameter. Table rows follow that list by
// position, so a row number is also an index into it. A click records the row, and a double click
// opens the picker for the recorded row; a choice goes into the scene at once and the table is
// refilled. Finish then has the scene apply the list, so closing the dialog another way keeps the
// edited entries but skips that step.
zlWinDialogDefaultFasteners::zlWinDialogDefaultFasteners(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Hole diameter"), QStringLiteral("Default fastener")});
    fillTable();
    connect(m_table, &QTableWidget::cellClicked, this, &zlWinDialogDefaultFasteners::onCellClicked);
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            &zlWinDialogDefaultFasteners::onCellDoubleClicked);
    connect(m_btnFinish, &QPushButton::pressed, this, &zlWinDialogDefaultFasteners::onFinish);
}

void zlWinDialogDefaultFasteners::fillTable()
{
    const zlNetScene* scene = zlFixtureDialogScene();
    if (!scene)
        return;
    const QIcon icon(zlFixtureTypePixmap(zlTermFastener));
    m_table->setRowCount(scene->defaultFasteners.size());
    for (int i = 0; i < scene->defaultFasteners.size(); ++i) {
        const zlFastenerHoleLink& entry = scene->defaultFasteners.at(i);
        // The table owns its items and deletes the one it replaces, so refilling needs no clearing
        // first. A diameter of 5 reads "Hole diameter 5 mm".
        m_table->setItem(i, 0,
                         new QTableWidgetItem(QStringLiteral("Hole diameter ") +
                                              QString::asprintf("%g", static_cast<double>(entry.diameter)) +
                                              QStringLiteral(" mm")));
        // A name the library does not have is shown as an empty text beside the icon, while the
        // entry in the scene keeps that name.
        const bool known = scene->fastenerLibrary.findByName(entry.fastenerName) != nullptr;
        m_table->setItem(i, 1, new QTableWidgetItem(icon, known ? entry.fastenerName : QString()));
    }
}

void zlWinDialogDefaultFasteners::onCellClicked(int row, int /*column*/)
{
    clickedRow = row;
}

void zlWinDialogDefaultFasteners::onCellDoubleClicked(int /*row*/, int column)
{
    zlNetScene* scene = zlFixtureDialogScene();
    // The first click of a double click has already set clickedRow. The range test covers the
    // starting -1 and a list that has become shorter since; only the fastener column opens the
    // picker.
    if (!scene || clickedRow < 0 || clickedRow >= scene->defaultFasteners.size() || column != 1)
        return;
    zlFastenerHoleLink entry = scene->defaultFasteners.at(clickedRow);
    zlWinDialogFixtureSelect picker(entry.diameter, &scene->fastenerLibrary, 1, this);
    // Only a choice renames the entry: "Select" with nothing to choose keeps the name it had.
    if (picker.exec() != 1)
        return;
    // Compared before the name is overwritten, so picking the same fastener again does not mark
    // the project as changed.
    if (entry.fastenerName != picker.chosenName)
        zlCurrentHost()->projectChanged();
    entry.fastenerName = picker.chosenName;
    scene->defaultFasteners[clickedRow] = entry;
    fillTable();
}

void zlWinDialogDefaultFasteners::onFinish()
{
    if (zlNetScene* scene = zlFixtureDialogScene())
        scene->applyDefaultFasteners();
    // The choices are already in the scene, so reject() discards nothing and only closes the
    // dialog.
    reject();
}
