// The fastening picker: the library's elements of one fixture type with their main values; the
// chosen element is checked against the hole it goes into.
#pragma once

#include "ui_fixture_select.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QErrorMessage;
class zlFastenerLibrary;

class zlWinDialogFixtureSelect : public QDialog, public Ui_Dialog_Select_Fastening
{
    Q_OBJECT
  public:
    // The hole size noHole stands for the absence of a hole. exec() returns 1 when an element was
    // chosen, -1 when "Select" was pressed with no item current, 0 when the dialog was closed.
    zlWinDialogFixtureSelect(float holeSize, zlFastenerLibrary* library, int typeCode,
                             QWidget* parent = nullptr);

    static constexpr float noHole = 3.4e38f;

    // Position of the chosen term in the library; -1 until a choice is made.
    int chosenIndex = -1;
    QString chosenName;
    QErrorMessage* errorBox = nullptr;

    // Per type code, the position of the last chosen top-level item, shared by every picker of
    // the run (0 for a type never chosen).
    static QHash<int, int> lastChoice;

  public slots:
    void onPressedSelect();

  private:
    float m_holeSize;
    zlFastenerLibrary* m_library; // not owned
    int m_typeCode;
};
