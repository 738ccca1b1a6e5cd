// Assembly stages: the fixture terms installed at one step of the assembly, the parts taking
// part, the gravity load and the sliding state of each filled hole; and the stage record of the
// stage file.
#pragma once

#include "foundation/v3d.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

class QIODevice;
class zlBinaryReader;
class zlFixtureTerm;
class zlThroughConnectionTerm;

// The sliding state of one hole in one stage.
struct zlHoleClearance {
    int32_t hole = -1;   // the fixture's holeIndex
    double shift1 = 0.0; // eccentricities along the hole's two tangential directions
    double shift2 = 0.0;
    double clearance = 1000.0; // allowed further movement
    bool sliding = true;
};

class zlStage
{
  public:
    zlStage() = default;
    ~zlStage();
    zlStage(const zlStage&) = delete;
    zlStage& operator=(const zlStage&) = delete;

    // Takes ownership; a rivet, fastener or drill also gets a clearance record of its hole.
    void addTerm(zlThroughConnectionTerm* term);
    // Like addTerm, at position i (clamped to the list).
    void insertTerm(int i, zlThroughConnectionTerm* term);
    // addTerm and insertTerm for a term handed over by its owner.
    void adoptTerm(std::unique_ptr<zlThroughConnectionTerm> term);
    void adoptTerm(int i, std::unique_ptr<zlThroughConnectionTerm> term);
    // Removes and deletes term i; a rivet, fastener or drill also loses the first clearance
    // record of its hole. Nothing happens for a position outside the list.
    void removeTerm(int i);
    // Deletes every term and every clearance record.
    void clearTerms();
    // Deletes every clearance record.
    void clearHoleRecords();
    // A copy of the term list; the terms stay owned by the stage.
    QVector<zlThroughConnectionTerm*> terms() const { return m_terms; }
    int termCount() const { return m_terms.size(); }
    zlThroughConnectionTerm* termAt(int i) const { return m_terms.at(i); }
    // Puts term at position i in place of the one there, which is neither deleted nor owned
    // any more; clearance records stay. A position outside the list changes nothing.
    void setTermAt(int i, zlThroughConnectionTerm* term)
    {
        if (i >= 0 && i < m_terms.size())
            m_terms[i] = term;
    }
    // Replaces the terms by new copies of the given ones (same kinds); clearance records stay.
    void copyTermsFrom(const QVector<zlThroughConnectionTerm*>& source);
    // The first clearance record of the hole; null when none.
    zlHoleClearance* findHoleClearance(int hole) const;
    const QVector<zlHoleClearance*>& holeClearances() const { return m_holeClearances; }
    // Appends a copy of the record.
    void appendHoleClearance(const zlHoleClearance& record)
    {
        m_holeClearances.append(new zlHoleClearance(record));
    }
    // Fasteners take diameter, normal force, colour and force vector from the first library
    // entry of their name.
    void applyLibraryFasteners(const QVector<zlFixtureTerm*>& entries);

    QString gravityFileName() const { return m_gravityFileName; }
    void setGravityFileName(const QString& fileName) { m_gravityFileName = fileName; }

    // Appends the stage record; always true.
    bool write(QIODevice* device) const;
    // Reads one stage record into this freshly made stage. False on a short read, a count or
    // length the bytes left cannot hold, a value that is not finite, or a term record that cannot
    // be read (the reader's why() says which, and where); the caller discards the stage then.
    bool read(zlBinaryReader& in);

    QString name;
    bool current = false;
    QVector<int32_t> partIndices;
    zlV3d gravity;
    bool externalLoad = false; // not stored, not copied

  private:
    void addClearanceOf(const zlThroughConnectionTerm* term);

    QVector<zlThroughConnectionTerm*> m_terms;
    QString m_gravityFileName;
    QVector<zlHoleClearance*> m_holeClearances;
};
