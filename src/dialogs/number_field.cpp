// Numbers typed by the user, refused with a message unless finite and in range.
#include "dialogs/number_field.h"

#include "foundation/host.h"

#include <QLocale>

#include <cmath>

// Turns typed text into a float in two layers: zlParseNumber converts and checks silently, and
// zlReadNumber calls it and words a warning from the same bounds when it fails. Both write the
// value only on success, so a caller can pass its live field directly.
bool zlParseNumber(const QString& text, float& value, double low, double high, zlNumberLocale locale)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    double v = 0.0;
    if (locale == zlNUMBER_USER_FIRST)
        v = QLocale().toDouble(trimmed, &ok);
    // This runs in C mode, and as the fallback when the user's locale refused the text; a text
    // that both locales accept keeps the user's reading.
    if (!ok)
        v = QLocale::c().toDouble(trimmed, &ok);
    // Beyond the float range a float field would hold infinity.
    if (!ok || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX) || v < low || v > high)
        return false;
    // The bounds are inclusive and were compared as double, before this rounding to float.
    value = float(v);
    return true;
}

bool zlReadNumber(const QString& text, const QString& field, float& value, double low, double high,
                  zlNumberLocale locale)
{
    if (zlParseNumber(text, value, low, high, locale))
        return true;
    QString wanted = QStringLiteral("a finite number");
    // The default bounds of plus and minus FLT_MAX count as no limit and are left out of the
    // message: 0 and 10 give "from 0 to 10", 0 alone gives "of at least 0".
    const bool bounded = high < double(FLT_MAX);
    if (low > -double(FLT_MAX) && bounded)
        wanted += QStringLiteral(" from ") + QString::number(low, 'g', 6) + QStringLiteral(" to ") +
                  QString::number(high, 'g', 6);
    else if (low > -double(FLT_MAX))
        wanted += QStringLiteral(" of at least ") + QString::number(low, 'g', 6);
    else if (bounded)
        wanted += QStringLiteral(" of at most ") + QString::number(high, 'g', 6);
    zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Invalid number"),
                             QStringLiteral("\"") + field + QStringLiteral("\": \"") + text +
                                 QStringLiteral("\" is not ") + wanted +
                                 QStringLiteral("; nothing was changed."));
    return false;
}
