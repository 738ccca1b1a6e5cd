// Parsers of the list cards and their renumbering. Each parser reads its texts by position and
// then appends its members to the field list in the order the card is written back, with
// filler fields where a line has empty positions (field 9 and the continuation's field 2).
#include "fem/bdf_list_cards.h"

namespace
{

// A position past the end counts as empty, so callers can look ahead to p + 1 without a bounds
// test.
bool empty(const QStringList& texts, int p)
{
    return p >= texts.size() || zlBdfTextIsEmpty(texts.at(p));
}

bool readInt(const QStringList& texts, int p, int& value)
{
    return p < texts.size() && zlBdfReadInt(texts.at(p), value);
}

zlBdfFieldInt intField(int value)
{
    zlBdfFieldInt field;
    field.setInt(value);
    return field;
}

zlBdfFieldString textField(const QString& text)
{
    zlBdfFieldString field;
    field.setText(text);
    return field;
}

// Reads the dependent (GM, CM) pairs after "UM", from position p on, stepping by two. Returns
// false when an integer grid is the last text. end is set to the position where a text that
// is not part of the pairs starts, or to the number of texts.
bool readDependentPairs(const QStringList& texts, int p, std::vector<zlBdfFieldInt>& gm,
                        std::vector<zlBdfFieldString>& cm, int& end, bool emptyThenTextEnds)
{
    const int n = texts.size();
    for (; p < n; p += 2) {
        int grid = 0;
        // A text that is no integer ends the pairs without an error; the caller decides from end
        // whether it may stand there.
        if (!empty(texts, p) && !readInt(texts, p, grid)) {
            end = p;
            return true;
        }
        if (!empty(texts, p)) {
            gm.push_back(intField(grid));
            if (p == n - 1)
                return false;
            // The component text is stored even when blank, which keeps gm and cm the same length.
            cm.push_back(textField(texts.at(p + 1)));
        } else if (!empty(texts, p + 1)) {
            if (!emptyThenTextEnds)
                return false;
            end = p + 1;
            return true;
        }
    }
    end = n;
    return true;
}

// The dependent part at position p: the keyword "UM", then the pairs as readDependentPairs reads
// them.
bool readDependentPart(const QStringList& texts, int p, zlBdfFieldString& um, std::vector<zlBdfFieldInt>& gm,
                       std::vector<zlBdfFieldString>& cm, int& end, bool emptyThenTextEnds)
{
    // Reads texts.at(p) without a bounds test, so p must be below the number of texts.
    if (texts.at(p).trimmed() != QLatin1String("UM"))
        return false;
    // The stored keyword is also the mark by which the parsers later decide whether to append the
    // dependent part.
    um.setText(QStringLiteral("UM"));
    return readDependentPairs(texts, p + 1, gm, cm, end, emptyThenTextEnds);
}

// Appends the dependent pairs to the field list: a pair per two fields, with the filler twice
// before the 4th, 7th, 10th ... pair (the line's field 9 and the next line's field 2).
void appendDependentPairs(zlBdfElementAbstract& card, std::vector<zlBdfFieldInt>& gm,
                          std::vector<zlBdfFieldString>& cm, zlBdfField* filler)
{
    for (size_t i = 0; i < gm.size(); ++i) {
        // "UM" takes field 2 and three pairs take fields 3 to 8, so the pair at i = 3 belongs in
        // field 3 of the next line.
        if (i > 0 && i % 3 == 0) {
            card.appendField(filler);
            card.appendField(filler);
        }
        // These addresses point into the vectors, so gm and cm must be complete before this runs:
        // a later push_back could move their elements.
        card.appendField(&gm[i]);
        if (i < cm.size())
            card.appendField(&cm[i]);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

zlBdfElementRBE1::zlBdfElementRBE1() : zlBdfListCard(zlBdfCardType::RBE1)
{
    // A new integer field holds 0, which would be written as "0". The blank value makes pairs that
    // the record leaves out come back as empty text.
    for (zlBdfFieldInt& g : gn)
        g.setInt(zlBdfBlankInt);
    alpha.setFloat(zlBdfBlankReal);
}

bool zlBdfElementRBE1::parseFields(const QStringList& texts)
{
    const int n = texts.size();
    rebuildRecordText(texts, std::min(n, 9));
    if (n < 4)
        return false;
    if (!readText(field(0), texts.at(1)))
        return false;

    // Index of the last independent pair that has a grid. Empty pairs before it keep their place
    // when the card is written back; those after it are dropped.
    int lastPair = -1;
    int p = 2;
    bool complete = false;
    for (int j = 0; j < 6 && !complete; ++j) {
        if (j == 3) {
            // Here p is 9, field 2 of the second line. It is empty when more independent pairs
            // follow; a text there must start the dependent part, which is read from this same p.
            if (!empty(texts, p))
                break; // the independent part ends here
            if (p == n - 1) {
                complete = true;
                break;
            }
            ++p;
        }
        if (!empty(texts, p)) {
            int grid = 0;
            // A text that is no integer leaves p on it, and readDependentPart then accepts it only
            // if it is "UM".
            if (!readInt(texts, p, grid))
                break;
            gn[j].setInt(grid);
            // A grid as the very last text has no component position after it, so the card is
            // refused.
            if (p == n - 1)
                return false;
            if (!empty(texts, p + 1))
                cn[j].setText(texts.at(p + 1));
            lastPair = j;
        }
        int q = p + 2;
        if (q >= n) {
            complete = true;
            break;
        }
        // After the third pair p is 6 and q is 8, which is field 9 and must be empty; the step to
        // 9 reaches the next line. After the sixth pair q goes from 16 to 17 in the same way.
        if (j == 2 || j == 5) {
            if (!empty(texts, q))
                return false;
            if (q == n - 1) {
                complete = true;
                break;
            }
            ++q;
        }
        p = q;
    }

    if (!complete && p < n) {
        int end = n;
        if (!readDependentPart(texts, p, um, gm, cm, end, false))
            return false;
        if (end < n) {
            // Whatever ended the pairs must be the last text of the record and read as alpha;
            // anything else refuses the card.
            if (end != n - 1 || !readText(&alpha, texts.at(end)))
                return false;
        }
    }

    // At least one pair is appended, even if it is blank, so the padding below always starts from
    // a known field.
    const int last = std::max(lastPair, 0);
    for (int k = 0; k <= last; ++k) {
        if (k == 3)
            appendField(&filler);
        appendField(&gn[k]);
        appendField(&cn[k]);
        if (k == 2 || k == 5)
            appendField(&filler);
    }
    // Fills the line up to field 9 so that what follows starts in field 2 of the next one. With
    // one pair on the line the last used field is 4 and 5 fillers are needed, with two it is 6 and
    // 3 are needed; after three the loop has already filled field 9.
    const int pad = last % 3 == 0 ? 5 : last % 3 == 1 ? 3 : 0;
    for (int i = 0; i < pad; ++i)
        appendField(&filler);
    if (um.text == QLatin1String("UM")) {
        appendField(&um);
        appendDependentPairs(*this, gm, cm, &filler);
    }
    if (alpha.value != zlBdfBlankReal)
        appendField(&alpha);
    return true;
}

void zlBdfElementRBE1::renumberNodes(const zlBdfIdTable& grids)
{
    for (zlBdfFieldInt& g : gn)
        renumberField(&g, grids);
    for (zlBdfFieldInt& g : gm)
        renumberField(&g, grids);
}

// ---------------------------------------------------------------------------------------------

zlBdfElementRBE2::zlBdfElementRBE2() : zlBdfListCard(zlBdfCardType::RBE2)
{
    alpha.setFloat(zlBdfBlankReal);
}

bool zlBdfElementRBE2::parseFields(const QStringList& texts)
{
    const int n = texts.size();
    rebuildRecordText(texts, n);
    if (n < 4)
        return false;
    // Empty texts are allowed here and leave the field at its initial value; only a text that
    // cannot be read refuses the card.
    for (int k = 0; k < 3; ++k)
        if (!empty(texts, k + 1) && !readText(field(k), texts.at(k + 1)))
            return false;

    int e = 0;
    // The last text that is not empty needs its own treatment, since it can be a grid or alpha.
    // Searching from the end skips trailing blanks.
    for (int p = n - 1; p >= 4; --p)
        if (!empty(texts, p)) {
            e = p;
            break;
        }
    for (int p = 4; p < e; ++p) {
        if (empty(texts, p))
            continue;
        int grid = 0;
        if (!readInt(texts, p, grid))
            return false;
        gm.push_back(intField(grid));
    }
    int grid = 0;
    float value = 0.0f;
    // The integer reading is tried first, so a last text of 12 is one more grid, while 11, 12, 0.5
    // gives two grids and alpha 0.5.
    if (readInt(texts, e, grid)) {
        gm.push_back(intField(grid));
        alpha.setFloat(zlBdfBlankReal);
    } else if (zlBdfReadReal(texts.at(e), value)) {
        alpha.setFloat(value);
    } else {
        return false;
    }

    // Blank positions between grids were not stored, so the list closes up when the card is
    // written back.
    for (zlBdfFieldInt& g : gm)
        appendField(&g);
    if (alpha.value != zlBdfBlankReal)
        appendField(&alpha);
    return true;
}

void zlBdfElementRBE2::renumberNodes(const zlBdfIdTable& grids)
{
    renumberEntry(1, grids);
    for (zlBdfFieldInt& g : gm)
        renumberField(&g, grids);
}

// ---------------------------------------------------------------------------------------------

zlBdfElementRBE3::zlBdfElementRBE3() : zlBdfListCard(zlBdfCardType::RBE3)
{
    alpha.setFloat(zlBdfBlankReal);
}

bool zlBdfElementRBE3::parseFields(const QStringList& texts)
{
    const int n = texts.size();
    rebuildRecordText(texts, n);
    if (n < 8)
        return false;
    // The text at position 2 is not read: field(1) stays as it was constructed and serves as the
    // filler further down.
    if (!readText(field(0), texts.at(1)) || !readText(field(2), texts.at(3)) ||
        !readText(field(3), texts.at(4)))
        return false;
    float weight = zlBdfBlankReal;
    if (!empty(texts, 5) && !zlBdfReadReal(texts.at(5), weight))
        return false;

    // Weight groups: WT, C, then grids (blank ones kept) up to the next weight or keyword.
    int p = 6;
    bool complete = false;
    // Each pass starts with the weight already read and p on the component text. For 1.0, 123, 5,
    // 6, 2.0, 3, 7 the first pass takes grids 5 and 6, stops at 2.0 and reads it as the weight of
    // the second pass, which takes 3 and grid 7.
    for (;;) {
        // Each group is allocated on its own, so its fields keep their addresses while the groups
        // vector grows.
        auto group = std::make_unique<zlBdfRbe3WeightGroup>();
        group->wt.setFloat(weight);
        group->c.setText(texts.at(p));
        groups.push_back(std::move(group));
        zlBdfRbe3WeightGroup& current = *groups.back();
        if (++p >= n)
            return false;
        for (; p < n; ++p) {
            // A blank position is stored as a blank grid, which keeps every later text in its
            // field when the card is written back.
            int grid = zlBdfBlankInt;
            if (!empty(texts, p) && !readInt(texts, p, grid))
                break;
            current.grids.push_back(intField(grid));
        }
        if (p >= n) {
            complete = true;
            break;
        }
        // A text that is neither grid nor weight leaves p on it for readDependentPart.
        if (!zlBdfReadReal(texts.at(p), weight))
            break;
        if (++p >= n) {
            complete = true; // a trailing weight without a group is dropped
            break;
        }
    }

    if (!complete) {
        int end = n;
        // An empty position before a text is accepted here: after "UM" and three pairs, field 9 is
        // empty and "ALPHA" stands in field 2 of the next line, so the pairs end at "ALPHA".
        if (!readDependentPart(texts, p, um, gm, cm, end, true))
            return false;
        if (end < n) {
            if (texts.at(end).trimmed() != QLatin1String("ALPHA"))
                return false;
            alphaKeyword.setText(QStringLiteral("ALPHA"));
            // Exactly one text, the value, must follow the keyword.
            if (end + 1 != n - 1)
                return false;
            if (!readText(&alpha, texts.at(end + 1)))
                return false;
        }
    }

    zlBdfField* filler = field(1);
    for (auto& group : groups) {
        appendField(&group->wt);
        appendField(&group->c);
        for (zlBdfFieldInt& g : group->grids)
            appendField(&g);
    }
    if (um.text == QLatin1String("UM")) {
        // No padding is needed before "UM", unlike in RBE1, because the blank grids kept in the
        // last group already hold its place.
        appendField(&um);
        appendDependentPairs(*this, gm, cm, filler);
        // Indexed by the pairs on the last line, so that "ALPHA" starts a new line: three pairs
        // end in field 8 and need 1 filler, one pair ends in field 4 and needs 5, two end in field
        // 6 and need 3.
        const int pad[3] = {1, 5, 3};
        for (int i = 0; i < pad[gm.size() % 3]; ++i)
            appendField(filler);
    }
    if (alphaKeyword.text == QLatin1String("ALPHA")) {
        appendField(&alphaKeyword);
        appendField(&alpha);
    }
    return true;
}

void zlBdfElementRBE3::renumberNodes(const zlBdfIdTable& grids)
{
    // Entry 2 is the field read from position 3; the grids of the groups and of the dependent
    // pairs are kept outside the fixed fields and need their own loops.
    renumberEntry(2, grids);
    for (auto& group : groups)
        for (zlBdfFieldInt& g : group->grids)
            renumberField(&g, grids);
    for (zlBdfFieldInt& g : gm)
        renumberField(&g, grids);
}

// ---------------------------------------------------------------------------------------------

zlBdfElementSpc1::zlBdfElementSpc1() : zlBdfListCard(zlBdfCardType::Spc1)
{
}

bool zlBdfElementSpc1::parseFields(const QStringList& texts)
{
    const int n = texts.size();
    rebuildRecordText(texts, std::min(n, 9));
    if (n < 4)
        return false;
    if (!readText(field(0), texts.at(1)))
        return false;
    if (!empty(texts, 2))
        field(1)->setText(texts.at(2));

    // The keyword is matched exactly, without trimming. A match commits the card to the range
    // form: a failure below refuses it rather than trying it as a list.
    if (n >= 5 && texts.at(4) == QLatin1String("THRU")) {
        // The range is checked here, before anyone expands it: both ends given, in order and
        // of a size a model can hold.
        int first = 0, last = 0;
        if (n != 6 || !readInt(texts, 3, first) || !readInt(texts, 5, last) ||
            !zlBdfRangeIsValid(first, last))
            return false;
        grids.reserve(2);
        grids.push_back(intField(first));
        grids.push_back(intField(last));
        thru.setText(QStringLiteral("THRU"));
        // Both ends are stored before either address is taken, and the order first, "THRU", last
        // is that of the record.
        appendField(&grids[0]);
        appendField(&thru);
        appendField(&grids[1]);
        return true;
    }

    for (int p = 3; p < n; ++p) {
        if (empty(texts, p))
            continue;
        int grid = 0;
        if (!readInt(texts, p, grid))
            return false;
        grids.push_back(intField(grid));
    }
    for (zlBdfFieldInt& g : grids)
        appendField(&g);
    return true;
}

void zlBdfElementSpc1::renumberGridList(const zlBdfIdTable& gridTable, const zlBdfIdTable& points)
{
    // One component text holds for the whole card, so it is fetched once and passed with every
    // grid.
    const QString component = textAt(1);
    for (zlBdfFieldInt& g : grids)
        renumberGridByComponent(&g, component, gridTable, points);
}

// ---------------------------------------------------------------------------------------------

zlBdfElementMpc::zlBdfElementMpc() : zlBdfListCard(zlBdfCardType::Mpc)
{
}

bool zlBdfElementMpc::parseFields(const QStringList& texts)
{
    const int n = texts.size();
    rebuildRecordText(texts, std::min(n, 9));
    if (n < 4)
        return false;
    if (!readText(field(0), texts.at(1)))
        return false;

    bool ok = true;
    for (int p = 2; p < n;) {
        int grid = 0;
        if (empty(texts, p) || !readInt(texts, p, grid)) {
            ok = false;
            break;
        }
        g.push_back(intField(grid));
        // The record may end after a grid or after its component, so c and a can be one shorter
        // than g; the code that walks the triples has to test their sizes.
        if (p + 1 >= n)
            break;
        c.push_back(textField(texts.at(p + 1)));
        if (p + 2 >= n)
            break;
        float value = 0.0f;
        // An empty coefficient is accepted and stored as 0; only a text that is no real refuses
        // the card.
        if (!empty(texts, p + 2) && !zlBdfReadReal(texts.at(p + 2), value)) {
            ok = false;
            break;
        }
        zlBdfFieldFloat coefficient;
        coefficient.setFloat(value);
        a.push_back(coefficient);
        // The first triple has p = 2 and ends at position 4, the second has p = 5 and ends at 7,
        // which is field 8. The step of 5 then leads to position 10, field 3 of the next line.
        if ((p + 2) % 8 == 7) {
            // The triple ended in field 8: field 9 and the next line's field 2 stay empty.
            if (p + 3 >= n)
                break;
            if (!empty(texts, p + 3)) {
                ok = false;
                break;
            }
            if (p + 4 >= n)
                break;
            if (!empty(texts, p + 4)) {
                ok = false;
                break;
            }
            p += 5;
        } else {
            p += 3;
        }
    }
    if (!ok)
        return false;

    // Appended only after the whole record is read, when the vectors no longer grow and the
    // addresses of their elements stay valid.
    for (size_t i = 0; i < g.size(); ++i) {
        appendField(&g[i]);
        if (i < c.size())
            appendField(&c[i]);
        if (i < a.size())
            appendField(&a[i]);
    }
    return true;
}

void zlBdfElementMpc::renumberGridList(const zlBdfIdTable& grids, const zlBdfIdTable& points)
{
    // A grid without a component text is looked up as a scalar point, as a blank component is.
    for (size_t i = 0; i < g.size(); ++i)
        renumberGridByComponent(&g[i], i < c.size() ? c[i].text : QString(), grids, points);
}
