// The keyword tables.
#include "keyword_tables.h"

// Holds the name tables whose order sets the codes, and looks a name up by linear scan; inserting
// or moving a name changes the codes of those behind it.
const QStringList zlBdfCardNames = {"PSOLID", "PSHELL", "PROD",   "PBAR",   "PBEAM",  "PFAST",  "PBUSH",
                                    "GRID",   "SPOINT", "MAT1",   "MAT2",   "MAT8",   "MAT9",   "CTRIA3",
                                    "CTRIA6", "CQUAD4", "CQUAD8", "CROD",   "CBAR",   "CBEAM",  "CFAST",
                                    "CBUSH",  "CTETRA", "CHEXA",  "CPENTA", "CORD1C", "CORD1R", "CORD1S",
                                    "CORD2C", "CORD2R", "CORD2S"};

const QStringList zlBdfKeywordNames = {"", "NO", "YES", "YESA", "THRU"};

const QStringList zlMonitorPointKindNames = {"MP_NODE", "MP_3D", "MP_2D", "MP_ROD", "MP_BAR", "MP_BEAM"};

int zlFindName(const QStringList& table, const QString& text, int first, int last)
{
    // An empty table makes last -1, so the loop is skipped and the result is -1.
    if (last < 0 || last >= table.size())
        last = table.size() - 1;
    for (int i = qMax(0, first); i <= last; ++i)
        if (table.at(i) == text)
            return i;
    return -1;
}
