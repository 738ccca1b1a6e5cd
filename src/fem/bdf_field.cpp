// Text forms of the card fields.
#include "fem/bdf_field.h"

#include "fem/bdf_values.h"

#include <cstring>

QString zlBdfRealText(float value)
{
    QString text = QString::asprintf("%g", static_cast<double>(value));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1Char('.');
    return text;
}

QString zlBdfFieldInt::toText() const
{
    if (value == zlBdfBlankInt)
        return QString();
    return QString::number(value);
}

QString zlBdfFieldFloat::toText() const
{
    if (value == zlBdfBlankReal)
        return QString();
    return zlBdfRealText(value);
}

void zlBdfFieldUnion::setFloat(float v)
{
    std::memcpy(&slot, &v, sizeof slot);
}

float zlBdfFieldUnion::floatValue() const
{
    float v;
    std::memcpy(&v, &slot, sizeof v);
    return v;
}

QString zlBdfFieldUnion::toText() const
{
    switch (valueKind) {
    case ValueInt:
        return QString::number(slot);
    case ValueFloat:
        return zlBdfRealText(floatValue());
    case ValueKeyword:
        return slot == 0 ? QString() : zlBdfKeywordText(slot);
    default:
        return QString();
    }
}
