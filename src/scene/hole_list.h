// The text of the program's own hole lists ("*.slv"): hole indices for a later load of fastenings.
#pragma once

#include <QByteArray>
#include <QVector>

// Each index in decimal followed by one blank, in the order given, and a CR LF at the end, so that
// a list cut short misses its line end. The reader (zlNetScene::loadFastenings) splits at blanks,
// commas, semicolons, tabs and line ends and takes a list without a line end as well.
QByteArray zlHoleListBytes(const QVector<int>& holes);
