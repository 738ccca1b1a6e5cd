// Text forms of the card fields.
#include "fem/bdf_field.h"

#include "fem/bdf_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{

// The toolkit's "%g" text of a value (at most 13 characters for a float widened to double).
int toolkitRealChars(double value, char* buffer)
{
    const QByteArray text = QString::asprintf("%g", value).toLatin1();
    const int n = std::min(static_cast<int>(text.size()), 31);
    std::memcpy(buffer, text.constData(), static_cast<size_t>(n));
    return n;
}

// True when the value's seven-digit text ends in 5 and is the value itself: the value lies
// exactly halfway between two six-digit texts, or its digits could not be formed.
bool isHalfwayOrUnformed(double value)
{
    char digits[32];
    const std::to_chars_result s =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 6);
    if (s.ec != std::errc())
        return true;
    const char* e = static_cast<const char*>(std::memchr(digits, 'e', static_cast<size_t>(s.ptr - digits)));
    if (!e)
        return true;
    if (e[-1] != '5')
        return false;
    double back = 0.0;
    return std::from_chars(digits, s.ptr, back).ec != std::errc() || back == value;
}

} // namespace

int zlBdfRealChars(float value, char* buffer)
{
    // The toolkit writes both zeros without a sign.
    if (value == 0.0f) {
        std::memcpy(buffer, "0.", 2);
        return 2;
    }
    const double exact = static_cast<double>(value);
    int n = 0;
    // A value halfway between two six-digit texts is rounded away from zero by the toolkit but
    // to even by "%g"; such values, infinities and NaN take the toolkit's text.
    if (!std::isfinite(value) || isHalfwayOrUnformed(exact)) {
        n = toolkitRealChars(exact, buffer);
    } else {
        // "%g" in the C locale whatever the process locale is.
        const std::to_chars_result r =
            std::to_chars(buffer, buffer + 31, exact, std::chars_format::general, 6);
        n = r.ec == std::errc() ? static_cast<int>(r.ptr - buffer) : toolkitRealChars(exact, buffer);
    }
    if (!std::memchr(buffer, '.', static_cast<size_t>(n)) &&
        !std::memchr(buffer, 'e', static_cast<size_t>(n)))
        buffer[n++] = '.';
    return n;
}

QString zlBdfRealText(float value)
{
    char buffer[32];
    return QString::fromLatin1(buffer, zlBdfRealChars(value, buffer));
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
