// Order, equality and the equality-respecting hash of bulk-data cards.
#include "fem/bdf_card_order.h"

#include "fem/bdf_card.h"

#include <QHash>

#include <cmath>
#include <cstring>

namespace
{

// The subtraction is rounded in single precision and only then widened for the test. Equal
// infinities subtract to NaN, which compares false, so neither infinities nor NaN equal
// themselves.
bool realsEqual(float a, float b)
{
    const float difference = a - b;
    return std::fabs(static_cast<double>(difference)) < 1e-12;
}

// Reals of magnitude 2^-15 and more differ by at least 2^-39 > 1e-12 from every other real, so
// they are equal only to themselves and hash by their bits; all smaller reals share one key.
unsigned long long realKey(float value)
{
    // Both zeros take this branch, as they must: 0.0 and -0.0 are equal but differ in the sign
    // bit.
    if (std::fabs(value) < 1.0f / 32768.0f)
        return 0x9e3779b97f4a7c15ull;
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

unsigned long long mix(unsigned long long h, unsigned long long v)
{
    // Shifting the running value makes the result depend on the order of the calls, so the same
    // values in swapped fields generally hash differently.
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

} // namespace

int zlBdfCompareIds(const zlBdfElementAbstract& a, const zlBdfElementAbstract& b)
{
    // Comparing instead of subtracting keeps the sign right for ids far apart, where ia - ib could
    // overflow.
    const int ia = a.intAt(0), ib = b.intAt(0);
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

bool zlBdfFieldsEqual(const zlBdfField& a, const zlBdfField& b)
{
    // The casts below rely on this test. It also makes an integer field unequal to a mixed field
    // that holds the same integer.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case zlBdfField::KindInt:
        return static_cast<const zlBdfFieldInt&>(a).value == static_cast<const zlBdfFieldInt&>(b).value;
    case zlBdfField::KindFloat:
        return realsEqual(static_cast<const zlBdfFieldFloat&>(a).value,
                          static_cast<const zlBdfFieldFloat&>(b).value);
    case zlBdfField::KindString:
        return static_cast<const zlBdfFieldString&>(a).text == static_cast<const zlBdfFieldString&>(b).text;
    default: {
        const zlBdfFieldUnion& ua = static_cast<const zlBdfFieldUnion&>(a);
        const zlBdfFieldUnion& ub = static_cast<const zlBdfFieldUnion&>(b);
        if (ua.valueKind != ub.valueKind)
            return false;
        // Integers and keyword indices compare by slot; the value kind test above keeps integer 3
        // apart from keyword index 3.
        return ua.holdsFloat() ? realsEqual(ua.floatValue(), ub.floatValue()) : ua.slot == ub.slot;
    }
    }
}

bool zlBdfCardsEqual(const zlBdfElementAbstract& a, const zlBdfElementAbstract& b)
{
    if (a.name() != b.name() || a.fieldCount() != b.fieldCount())
        return false;
    for (int k = 1; k < a.fieldCount(); ++k)
        if (!zlBdfFieldsEqual(*a.field(k), *b.field(k)))
            return false;
    return true;
}

unsigned long long zlBdfCardHash(const zlBdfElementAbstract& card)
{
    unsigned long long h = mix(qHash(card.name()), static_cast<unsigned long long>(card.fieldCount()));
    for (int k = 1; k < card.fieldCount(); ++k) {
        const zlBdfField& f = *card.field(k);
        h = mix(h, static_cast<unsigned long long>(f.kind));
        switch (f.kind) {
        case zlBdfField::KindInt:
            h = mix(h, static_cast<uint32_t>(static_cast<const zlBdfFieldInt&>(f).value));
            break;
        case zlBdfField::KindFloat:
            h = mix(h, realKey(static_cast<const zlBdfFieldFloat&>(f).value));
            break;
        case zlBdfField::KindString:
            h = mix(h, qHash(static_cast<const zlBdfFieldString&>(f).text));
            break;
        default: {
            const zlBdfFieldUnion& u = static_cast<const zlBdfFieldUnion&>(f);
            h = mix(h, static_cast<unsigned long long>(u.valueKind));
            // This has to follow zlBdfFieldsEqual: the reals 0 and 5e-13 are equal there, so both
            // go through realKey and get one key. Hashing their raw slots would give equal cards
            // different hashes.
            h = mix(h, u.holdsFloat() ? realKey(u.floatValue()) : static_cast<uint32_t>(u.slot));
            break;
        }
        }
    }
    return h;
}
