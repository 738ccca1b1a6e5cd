// Names and deck cuts of the window's Nastran exports: the merged deck's name beside the chosen
// deck, the lines of a deck copied before its end cards, the contact export's ".jac" name.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The merged deck of a chosen deck: every ".bdf" (any case) of the file name, not of its folders,
// replaced by the suffix; a name without one gets the suffix appended, so the input is never the
// output.
QString zlMergedDeckName(const QString& deckName, const QString& suffix);

// The deck's bytes up to the first zero byte, cut into lines at CR and LF without empty lines,
// copied each with CR LF up to, and without, the first line that contains one of the stop words
// (case-sensitive).
QByteArray zlDeckHead(const QByteArray& deck, const QStringList& stopWords);

// The contact export's name: ".jac" appended unless the name ends in "jac" (any case).
QString zlContactExportName(const QString& fileName);

// The name given to the contact deck's writer, which stores the deck under it with ".bdf"
// replaced by ".ntc": the contact name with a ".jac" ending (any case) replaced by ".bdf", any
// other name with ".bdf" appended.
QString zlContactDeckName(const QString& contactName);

// The folder of a chosen file: the name up to, and without, its last "/".
QString zlFolderOfFile(const QString& fileName);
