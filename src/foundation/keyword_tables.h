// Constant keyword tables shared by the bulk-data code and the monitor points. The position
// of a name is its code.
#pragma once

#include <QStringList>

// The 31 bulk-data card names: 0..6 properties, 7..8 points, 9..12 materials,
// 13..24 elements (13..16 shells), 25..30 coordinate systems.
extern const QStringList zlBdfCardNames;
// Keywords of a mixed field: "" (blank), "NO", "YES", "YESA", "THRU".
extern const QStringList zlBdfKeywordNames;
// Monitor-point kinds "MP_NODE" .. "MP_BEAM".
extern const QStringList zlMonitorPointKindNames;

// Code of the first entry of table[first..last] equal to text (exact, case-sensitive); -1 when
// none. last < 0 means the end of the table.
int zlFindName(const QStringList& table, const QString& text, int first = 0, int last = -1);
