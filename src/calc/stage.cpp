// Assembly stages and their record in the stage file.
#include "calc/stage.h"

#include "calc/fixture_terms.h"
#include "foundation/binary_stream.h"
#include "foundation/shown_text.h"

#include <QIODevice>

#include <memory>

namespace
{

// The smallest term record: type, empty name and its zero, normal, pivot, sub-area, part count.
const int kMinTermBytes = 4 + 4 + 1 + 12 + 12 + 4 + 4;

// The hole a term fills, read from the fixture behind it; a term that is no fixture gives -1, the
// value a new clearance record starts with.
int32_t holeOf(const zlThroughConnectionTerm* term)
{
    const auto* fixture = dynamic_cast<const zlFixtureTerm*>(term);
    return fixture ? fixture->holeIndex : -1;
}

} // namespace

zlStage::~zlStage()
{
    clearTerms();
}

// Each term in a hole appends its own record without looking for an existing one, so two terms in
// hole 5 give two records of hole 5, and removeTerm takes away one of them.
void zlStage::addClearanceOf(const zlThroughConnectionTerm* term)
{
    if (!term->isInHole())
        return;
    auto* record = new zlHoleClearance;
    record->hole = holeOf(term);
    m_holeClearances.append(record);
}

void zlStage::addTerm(zlThroughConnectionTerm* term)
{
    if (!term)
        return;
    m_terms.append(term);
    addClearanceOf(term);
}

void zlStage::insertTerm(int i, zlThroughConnectionTerm* term)
{
    if (!term)
        return;
    // With three terms in the list, position 10 becomes 3 and appends, and position -2 becomes 0.
    m_terms.insert(qBound(0, i, m_terms.size()), term);
    addClearanceOf(term);
}

// From release() on, the stage is the one that deletes the term; an empty pointer ends at
// addTerm's null check.
void zlStage::adoptTerm(std::unique_ptr<zlThroughConnectionTerm> term)
{
    addTerm(term.release());
}

void zlStage::adoptTerm(int i, std::unique_ptr<zlThroughConnectionTerm> term)
{
    insertTerm(i, term.release());
}

void zlStage::removeTerm(int i)
{
    if (i < 0 || i >= m_terms.size())
        return;
    zlThroughConnectionTerm* term = m_terms.takeAt(i);
    if (term->isInHole()) {
        // The hole is read while the term still exists, which is why the delete comes last.
        const int32_t hole = holeOf(term);
        for (int k = 0; k < m_holeClearances.size(); ++k)
            if (m_holeClearances.at(k)->hole == hole) {
                delete m_holeClearances.takeAt(k);
                break;
            }
    }
    delete term;
}

void zlStage::clearTerms()
{
    qDeleteAll(m_terms);
    m_terms.clear();
    clearHoleRecords();
}

void zlStage::clearHoleRecords()
{
    qDeleteAll(m_holeClearances);
    m_holeClearances.clear();
}

// The old terms are deleted before source is read, so source must not point at terms of this
// stage. Each copy in a hole goes through addTerm and adds a clearance record behind those that
// stayed.
void zlStage::copyTermsFrom(const QVector<zlThroughConnectionTerm*>& source)
{
    qDeleteAll(m_terms);
    m_terms.clear();
    for (const zlThroughConnectionTerm* from : source) {
        if (!from)
            continue;
        zlThroughConnectionTerm* copy = zlCreateTerm(from->type);
        if (!copy)
            continue;
        copy->copyFrom(*from);
        addTerm(copy);
    }
}

zlHoleClearance* zlStage::findHoleClearance(int hole) const
{
    for (zlHoleClearance* record : m_holeClearances)
        if (record->hole == hole)
            return record;
    return nullptr;
}

void zlStage::applyLibraryFasteners(const QVector<zlFixtureTerm*>& entries)
{
    for (zlThroughConnectionTerm* term : qAsConst(m_terms)) {
        if (term->type != zlTermFastener)
            continue;
        auto* fastener = dynamic_cast<zlFixtureTerm*>(term);
        if (!fastener)
            continue;
        // A fastener that no entry names keeps its own values.
        for (const zlFixtureTerm* entry : entries) {
            if (!entry || entry->name != fastener->name)
                continue;
            fastener->diameter = entry->diameter;
            fastener->color = entry->color;
            fastener->setNormalForce(entry->forceN);
            break;
        }
    }
}

// read takes the fields back in exactly this order, so a change here needs the same change there.
// Clearance records are not written; on reading, adoptTerm makes them anew with their default
// values.
bool zlStage::write(QIODevice* device) const
{
    zlBinaryWriter out(*device);
    const char flag = current ? 1 : 0;
    device->write(&flag, 1);
    out.putText(name);
    out.putInt(m_terms.size());
    for (const zlThroughConnectionTerm* term : m_terms)
        term->writeBinary(device);
    out.putInt(partIndices.size());
    out.putInts(partIndices.constData(), partIndices.size());
    out.putText(m_gravityFileName);
    out.putFloat(gravity.x);
    out.putFloat(gravity.y);
    out.putFloat(gravity.z);
    return true;
}

bool zlStage::read(zlBinaryReader& in)
{
    char flag = 0;
    if (!in.getByte("current", flag))
        return false;
    current = flag != 0;
    int32_t length = 0;
    if (!in.getCount("name length", length, 1) || !in.getTextBytes("name", length, name))
        return false;

    // Bounding the count by the smallest record refuses an impossible one before the loop: with
    // 100 bytes left and 41 bytes a term, at most 2 terms pass.
    int32_t count = 0;
    if (!in.getCount("fixture count", count, kMinTermBytes))
        return false;
    for (int i = 0; i < count; ++i) {
        int32_t code = -1;
        if (!in.getInt("fixture type", code))
            return false;
        // Holes belong to the scene's hole list, never to a stage.
        std::unique_ptr<zlThroughConnectionTerm> term(code == zlTermHole ? nullptr : zlCreateTerm(code));
        if (!term)
            return in.refuse(QStringLiteral("the type %1 of a fixture of the stage %2 is none a stage holds")
                                 .arg(QString::number(code), zlQuotedName(name)));
        // The type code is already consumed, so the term reads on from the field behind it.
        if (!term->readBinary(in))
            return false;
        adoptTerm(std::move(term));
    }

    if (!in.getCount("part count", count, 4))
        return false;
    QVector<int32_t> parts(count);
    if (!in.getInts("part", parts.data(), count))
        return false;
    partIndices += parts;

    if (!in.getCount("gravity file length", length, 1) ||
        !in.getTextBytes("gravity file", length, m_gravityFileName))
        return false;
    if (!in.getFloat("gravity x", gravity.x) || !in.getFloat("gravity y", gravity.y) ||
        !in.getFloat("gravity z", gravity.z))
        return false;
    // Here length holds the size of the gravity file name. Without a name the vector is dropped,
    // yet its three floats had to be read so that the reader stands at the end of the record.
    if (length < 1) {
        m_gravityFileName.clear();
        gravity = zlV3d();
    }
    return true;
}
