// Numbers typed by the user into fields and cells: a finite number within the field's range, or
// a warning that names the field and leaves the value alone.
#pragma once

#include <QString>

#include <cfloat>

// How a text is read: in the C locale (dialog fields), or in the user's locale first and then in
// the C locale (tree cells, which also take pasted numbers).
enum zlNumberLocale { zlNUMBER_C = 0, zlNUMBER_USER_FIRST = 1 };

// Reads the text as a number. False, with the value untouched, when the text is no number, is not
// finite (as "nan", "inf", or "1e39", which a float holds as infinity) or lies outside
// low .. high.
bool zlParseNumber(const QString& text, float& value, double low = -FLT_MAX, double high = FLT_MAX,
                   zlNumberLocale locale = zlNUMBER_C);

// As zlParseNumber; a text refused is reported in a warning that names the field.
bool zlReadNumber(const QString& text, const QString& field, float& value, double low = -FLT_MAX,
                  double high = FLT_MAX, zlNumberLocale locale = zlNUMBER_C);
