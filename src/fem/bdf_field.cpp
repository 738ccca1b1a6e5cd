// Text forms of the card fields.
#include "fem/bdf_field.h"

#include "fem/bdf_values.h"

#include <charconv>
#include <cmath>
#include <cstring>

int zlBdfRealChars(float value, char* buffer)
{
    if (!std::isfinite(value))
        return -1;
    // The toolkit writes both zeros without a sign.
    if (value == 0.0f) {
        std::memcpy(buffer, "0.", 2);
        return 2;
    }
    // A value that lies halfway between two six-digit texts is rounded away from zero by the
    // toolkit but to even by "%g": such values take the toolkit's text.
    const double exact = static_cast<double>(value);
    char digits[32];
    const std::to_chars_result s =
        std::to_chars(digits, digits + sizeof digits, exact, std::chars_format::scientific, 6);
    const char* e = static_cast<const char*>(std::memchr(digits, 'e', static_cast<size_t>(s.ptr - digits)));
    if (s.ec != std::errc() || !e || e[-1] == '5') {
        double back = 0.0;
        if (s.ec != std::errc() || !e || std::from_chars(digits, s.ptr, back).ec != std::errc() ||
            back == exact)
            return -1;
    }
    // "%g" in the C locale whatever the process locale is.
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + 31, static_cast<double>(value), std::chars_format::general, 6);
    if (r.ec != std::errc())
        return -1;
    int n = static_cast<int>(r.ptr - buffer);
    if (!std::memchr(buffer, '.', n) && !std::memchr(buffer, 'e', n))
        buffer[n++] = '.';
    return n;
}

QString zlBdfRealText(float value)
{
    char buffer[32];
    const int n = zlBdfRealChars(value, buffer);
    if (n >= 0)
        return QString::fromLatin1(buffer, n);
    QString text = QString::asprintf("%g", static_cast<double>(value));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1Char('.');
    return text;
}

void zlBdfField::setText(const QString& text)
{
    if (kind == KindString)
        static_cast<zlBdfFieldString*>(this)->setText(text);
}

void zlBdfField::setFloat(float value)
{
    if (kind == KindFloat)
        static_cast<zlBdfFieldFloat*>(this)->setFloat(value);
    else if (kind == KindUnion)
        static_cast<zlBdfFieldUnion*>(this)->setFloat(value);
}

void zlBdfField::setInt(int value)
{
    if (kind == KindInt)
        static_cast<zlBdfFieldInt*>(this)->setInt(value);
    else if (kind == KindUnion)
        static_cast<zlBdfFieldUnion*>(this)->setInt(value);
}

QString zlBdfField::toText() const
{
    switch (kind) {
    case KindInt:
        return static_cast<const zlBdfFieldInt*>(this)->toText();
    case KindFloat:
        return static_cast<const zlBdfFieldFloat*>(this)->toText();
    case KindString:
        return static_cast<const zlBdfFieldString*>(this)->toText();
    case KindUnion:
        return static_cast<const zlBdfFieldUnion*>(this)->toText();
    default:
        return QString();
    }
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
