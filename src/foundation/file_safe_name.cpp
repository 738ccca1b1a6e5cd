// Names built from data as pieces of file names.
#include "foundation/file_safe_name.h"

// Replaces characters one for one in a copy, so distinct names can come out equal: "a/b" and "a:b"
// both give "a_b".
QString zlFileSafeName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        const ushort u = c.unicode();
        // Only ASCII letters and digits count, so 'é' becomes '_'.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == ' ' || u == '-' || u == '_' || u == '.' || u == '+' || u == '(' || u == ')';
        if (!plain)
            c = QLatin1Char('_');
    }
    return out;
}
