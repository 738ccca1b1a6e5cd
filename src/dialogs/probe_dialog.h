// The edit dialog of probes: one probe renamed or moved along its nets in place; a set of
// probes can only be removed.
#pragma once

#include "calc/fixture_terms.h"

#include "ui_fixture_probe.h"

#include <QDialog>
#include <QVector>

class zlWinDialogProbeUpdate : public QDialog, public Ui_Fixture_Probe
{
    Q_OBJECT

  public:
    zlWinDialogProbeUpdate(zlThroughConnectionTerm* probe, QWidget* parent = nullptr);
    zlWinDialogProbeUpdate(const QVector<zlThroughConnectionTerm*>& probes, QWidget* parent = nullptr);

    zlThroughConnectionTerm* editedTerm = nullptr; // single-term mode; not owned
    QVector<zlThroughConnectionTerm*> terms;       // set mode; not owned
    bool setMode = false;
    int32_t fieldMaskChanged = 0;
    zlDrillTerm termModified; // never filled

  public slots:
    void onPressedUpdate();
    void onPressedRemove();
    void onChangedName(int state);
    void onChangedPos(int state);
    void onChangedDir(int state);
    void onChangePartIndex(int i);
};
