// The fastening picker.
#include "dialogs/fixture_select_dialog.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "dialogs/win_work.h"

#include <QErrorMessage>
#include <QIcon>

// Written by onPressedSelect and read by the next constructor that gets the same type code. The
// number counts elements of that type, so it is not an index into the library.
QHash<int, int> zlWinDialogFixtureSelect::lastChoice;

zlWinDialogFixtureSelect::zlWinDialogFixtureSelect(float holeSize, zlFastenerLibrary* library, int typeCode,
                                                   QWidget* parent)
    : QDialog(parent), m_holeSize(holeSize), m_library(library), m_typeCode(typeCode)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_buttonSelect, &QPushButton::pressed, this, &zlWinDialogFixtureSelect::onPressedSelect);

    // The size row is hidden for clamps and drills and when there is no hole to compare with. The
    // text is filled in regardless, so noHole would be printed into a hidden field.
    const bool showSize = typeCode != zlTermClamp && typeCode != zlTermDrill && holeSize != noHole;
    m_labelHoleSize->setVisible(showSize);
    m_lineHoleSize->setVisible(showSize);
    m_lineHoleSize->setText(QString::asprintf("%5.3f", static_cast<double>(holeSize)));

    // The hole's icon is not one of a fastening element's.
    const QIcon icon =
        typeCode >= zlTermRivet && typeCode <= zlTermDrill ? QIcon(zlFixtureTypePixmap(typeCode)) : QIcon();

    m_treeElements->setHeaderLabels({QStringLiteral("Fastening"), QStringLiteral("Value")});
    m_treeElements->setColumnWidth(0, 200);
    m_treeElements->setColumnWidth(1, 50);
    m_treeElements->clear();
    const int entryCount = library ? library->entries.size() : 0;
    for (int i = 0; i < entryCount; ++i) {
        const zlFixtureTerm* term = library->entry(i);
        if (term->type != typeCode)
            continue;
        // Constructing the item with the tree as parent appends it, so top-level item n stands for
        // the n-th library entry of this type. onPressedSelect relies on that order to find the
        // entry again.
        auto* top = new QTreeWidgetItem(m_treeElements);
        top->setText(0, term->name);
        top->setIcon(0, icon);
        // An element that does not sit in a hole still gets the three labelled rows, but their
        // value column stays empty.
        const bool values = term->isInHole();
        const struct {
            const char* label;
            const char* format;
            float value;
        } rows[] = {{"Diameter, mm", "%6.3f", term->diameter},
                    {"Length, mm", "%5.3f", term->length},
                    {"Force, kg", "%5.3f", term->forceZ}};
        for (const auto& row : rows) {
            auto* child = new QTreeWidgetItem(top);
            child->setText(0, QString::fromLatin1(row.label));
            if (values)
                child->setText(1, QString::asprintf(row.format, static_cast<double>(row.value)));
        }
    }

    int start = lastChoice.value(typeCode, 0);
    if (start >= entryCount)
        start = 0;
    // topLevelItem gives null where there is no such item, as in an empty tree, and then no
    // current item is set here.
    if (QTreeWidgetItem* item = m_treeElements->topLevelItem(start))
        m_treeElements->setCurrentItem(item);

    errorBox = new QErrorMessage(this);
}

void zlWinDialogFixtureSelect::onPressedSelect()
{
    QTreeWidgetItem* item = m_treeElements->currentItem();
    if (!item) {
        done(-1);
        return;
    }
    // The current item may be one of the value rows, so climb to the element that holds it.
    while (item->parent())
        item = item->parent();
    const int a = m_treeElements->indexOfTopLevelItem(item);
    // Stored before the diameter check below, so an element that is refused is remembered as well.
    lastChoice[m_typeCode] = a;

    int j = -1;
    int count = 0;
    const int entryCount = m_library ? m_library->entries.size() : 0;
    // Turns the position within the type into a library index. With entries fastener, rivet,
    // fastener and a = 1, entry 0 raises count to 1, the rivet is skipped, and entry 2 matches, so
    // j = 2.
    for (int i = 0; i < entryCount && j < 0; ++i) {
        if (m_library->entry(i)->type != m_typeCode)
            continue;
        if (count == a)
            j = i;
        ++count;
    }
    if (j < 0)
        return;
    const zlFixtureTerm* term = m_library->entry(j);
    // A diameter equal to the hole size passes. On refusal the dialog stays open and chosenIndex
    // keeps its value.
    if (term->isInHole() && term->diameter > m_holeSize) {
        errorBox->showMessage(
            QStringLiteral("Inner Diameter should be less then Hole Size.") + QStringLiteral(" ") +
            QString::asprintf("%g", static_cast<double>(term->diameter)) + QStringLiteral(" > ") +
            QString::asprintf("%g", static_cast<double>(m_holeSize)));
        return;
    }
    chosenIndex = j;
    chosenName = item->text(0);
    accept();
}
