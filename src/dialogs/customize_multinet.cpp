// The multi-net page: one checkable row per further net in the order of computation.
#include "dialogs/customize_multinet.h"
#include "dialogs/customize_access.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "scene/net_scene.h"

// Lists the net set's nets in their stored order and writes checks, order and mode back to the
// scene. Each item carries the position of its net in the set, so a row can move without losing
// track of which net it stands for. A click remembers the row, the up and down buttons swap that
// row's item with its neighbour, and storeNetOrder then reads the order back from the items. A
// changed check sets the net's active flag and asks for a new calculation.
zlCustomizeMultinet::zlCustomizeMultinet()
{
    setupUi(this);
    m_buttonUp->setIcon(QIcon(QStringLiteral(":/btn_up.png")));
    m_buttonDown->setIcon(QIcon(QStringLiteral(":/btn_down.png")));
    m_tableWidget->setRowCount(0);
    m_tableWidget->setColumnCount(1);
    zlNetScene* s = zlCustomizeScene();
    if (s) {
        if (s->multiNetMode == 0)
            m_radioSelective->setChecked(true);
        else if (s->multiNetMode == 1)
            m_radioPrecise->setChecked(true);
        if (s->netSet) {
            const int count = int(s->netSet->nets.size());
            m_tableWidget->setRowCount(count);
            for (int r = 0; r < count; ++r) {
                // With order {2, 0, 1} row 0 shows position 2 as Multinet_3. Rows beyond a shorter
                // order fall back to their own number, and a position outside the set leaves the
                // row without an item.
                const int position = r < s->netSet->order.size() ? s->netSet->order.at(r) : r;
                if (position < 0 || position >= count)
                    continue;
                auto* item =
                    new QTableWidgetItem(QStringLiteral("Multinet_") + QString::number(position + 1));
                item->setData(Qt::UserRole, position);
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                item->setCheckState(s->netSet->nets.at(size_t(position))->active ? Qt::Checked
                                                                                 : Qt::Unchecked);
                m_tableWidget->setItem(r, 0, item);
            }
        }
    }
    m_buttonUp->setEnabled(false);
    m_buttonDown->setEnabled(false);
    // Connected only after the rows are filled, as setting items reports changed cells and would
    // ask for a calculation just by opening the page.
    connect(m_tableWidget, &QTableWidget::cellClicked, this, &zlCustomizeMultinet::onTableClicked);
    connect(m_tableWidget, &QTableWidget::cellChanged, this, &zlCustomizeMultinet::onTableChanged);
    connect(m_buttonUp, &QPushButton::pressed, this, &zlCustomizeMultinet::onPressedButtonUp);
    connect(m_buttonDown, &QPushButton::pressed, this, &zlCustomizeMultinet::onPressedButtonDown);
    connect(m_radioSelective, &QRadioButton::toggled, this, &zlCustomizeMultinet::onToggledSelective);
    connect(m_radioPrecise, &QRadioButton::toggled, this, &zlCustomizeMultinet::onToggledPrecise);
}

void zlCustomizeMultinet::onTableClicked(int row, int column)
{
    m_lastRow = row;
    m_lastColumn = column;
    m_buttonDown->setEnabled(row + 1 < m_tableWidget->rowCount());
    m_buttonUp->setEnabled(row > 0);
}

void zlCustomizeMultinet::swapWith(int offset)
{
    const int other = m_lastRow + offset;
    if (m_lastRow < 0 || other < 0 || m_lastRow >= m_tableWidget->rowCount() ||
        other >= m_tableWidget->rowCount())
        return;
    // takeItem hands the item over without deleting it; setItem on an occupied cell would delete
    // the item there, so both are taken out first.
    QTableWidgetItem* a = m_tableWidget->takeItem(m_lastRow, 0);
    QTableWidgetItem* b = m_tableWidget->takeItem(other, 0);
    m_tableWidget->setItem(m_lastRow, 0, b);
    m_tableWidget->setItem(other, 0, a);
    // m_lastRow still names the old row, which now holds the neighbour, so a second press would
    // swap the two back. The buttons stay off until a row is clicked again.
    m_buttonUp->setEnabled(false);
    m_buttonDown->setEnabled(false);
    storeNetOrder();
}

void zlCustomizeMultinet::onPressedButtonUp()
{
    swapWith(-1);
}
void zlCustomizeMultinet::onPressedButtonDown()
{
    swapWith(1);
}

void zlCustomizeMultinet::storeNetOrder()
{
    zlNetScene* s = zlCustomizeScene();
    if (!s || !s->netSet)
        return;
    const int rows = m_tableWidget->rowCount();
    // The order only grows here; entries past the last row are kept, as are those of rows without
    // an item.
    if (s->netSet->order.size() < rows)
        s->netSet->order.resize(rows);
    for (int r = 0; r < rows; ++r)
        if (const QTableWidgetItem* item = m_tableWidget->item(r, 0))
            s->netSet->order[r] = item->data(Qt::UserRole).toInt();
}

void zlCustomizeMultinet::onTableChanged(int row, int column)
{
    zlNetScene* s = zlCustomizeScene();
    if (column != 0 || !s || !s->netSet)
        return;
    const QTableWidgetItem* item = m_tableWidget->item(row, 0);
    if (!item)
        return;
    // The net comes from the item and not from the row, since the two differ once rows have been
    // swapped.
    const int position = item->data(Qt::UserRole).toInt();
    if (position < 0 || position >= int(s->netSet->nets.size()))
        return;
    s->netSet->nets.at(size_t(position))->active = item->checkState() == Qt::Checked;
    s->setCalculationNeeded(true);
}

// The button going off is ignored, so only the newly chosen mode is stored.
void zlCustomizeMultinet::onToggledSelective(bool checked)
{
    zlNetScene* s = zlCustomizeScene();
    if (s && checked)
        s->multiNetMode = 0;
}

void zlCustomizeMultinet::onToggledPrecise(bool checked)
{
    zlNetScene* s = zlCustomizeScene();
    if (s && checked)
        s->multiNetMode = 1;
}
