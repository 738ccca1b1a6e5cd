// Best-fit pattern and measurement files and the conversion of a source listing into a
// measurement file; the readers themselves are members of the scene.
#pragma once

#include <QString>
#include <QStringList>

// The first string of the list that contains the key (case-sensitive); empty when none does.
QString zlFindLineContaining(const QStringList& lines, const QString& key);
