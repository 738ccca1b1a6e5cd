// Fixture terms: every fastener, rivet, black-fix fastener, drill, clamp, probe and hole that is
// placed on the parts, with their type codes, display colours and copy rules.
#pragma once

#include "foundation/matrix4f.h"
#include "foundation/v3d.h"

#include <QString>
#include <QVector>

#include <cstdint>

class QIODevice;
class zlTextFields;
class zlBinaryReader;
class zlBinaryWriter;
class zlGlGeo;

// Bits of a term's fieldMask: the values shown beside the term in the 3D view; the diameter and
// type bits show nothing. The fields an edit changes have names of their own, on the same bits
// (zlCommandModiFixtureSet::Field): the edit dialogs and the set command use those.
enum zlTermField : int32_t {
    zlFIELD_DIAMETER = 0x2,       // fixtures: diameter; holes: size
    zlFIELD_TYPE = 0x4,           // the fixture type
    zlFIELD_NORMAL_FORCE = 0x8,   // normal force (rivets, fasteners, drills)
    zlFIELD_POSITION = 0x10,      // position
    zlFIELD_DIRECTION = 0x20,     // normal direction
    zlFIELD_NAME = 0x40,          // name
    zlFIELD_CLAMP_FORCES = 0x200, // the normal forces of a clamp
    zlFIELD_FORCE_3D = 0x400,     // force vector, or the force vectors of a clamp
    zlFIELD_RESULT = 0x800        // the value of the shown result kind
};

// The identity of one term object for as long as the program runs: every term made, copied or
// cloned gets a new one, and it is never stored. Commands keep it to find their term again
// where a kept address may name a deleted or another object.
class zlTermIdentity
{
  public:
    zlTermIdentity() : m_value(next()) {}
    zlTermIdentity(const zlTermIdentity&) : m_value(next()) {}
    // An assigned term keeps its own identity.
    zlTermIdentity& operator=(const zlTermIdentity&) { return *this; }

    uint64_t value() const { return m_value; }
    // Only for a term that stands for another one taken away and put back (a stage snapshot).
    void set(uint64_t value) { m_value = value; }

  private:
    static uint64_t next();
    uint64_t m_value;
};

// Type codes as files store them.
enum zlTermType : int32_t {
    zlTermRivet = 0,
    zlTermFastener = 1,
    zlTermClamp = 2,
    zlTermProbe = 3,
    zlTermDrill = 4,
    zlTermHole = 5,
    zlTermBlackFix = 6,
};

// "No result" of probes and clamps: the single-precision 3.4e38, not the largest float.
constexpr float zlNoTermResult = 3.4e38f;

// The keyword of a type code in records ("RIVET" ... "BLACKFIX"); "unknown_type" outside 0..6.
QString zlTermTypeName(int code);
// The code whose keyword equals the text exactly (case-sensitive); -1 when none.
int zlTermTypeCode(const QString& keyword);

class zlThroughConnectionTerm
{
  public:
    virtual ~zlThroughConnectionTerm();

    // Appends one block of key=value lines (Latin-1, CR LF); always true.
    virtual bool writeText(QIODevice* device) const;
    // Reads one block from a zero-terminated buffer into this freshly made term, every number
    // through the fields of the text (zlTextFields); on success next receives the position just
    // behind the block. False on a missing or misspelt key, and on a number the fields refuse.
    virtual bool readText(zlTextFields& fields, const char* position, const char** next);
    // Copies the fields its class takes from a term of any kind; the type code too.
    virtual void copyFrom(const zlThroughConnectionTerm& source);
    // Appends the binary record, type code included; always true.
    virtual bool writeBinary(QIODevice* device) const;
    // Reads the record after its type code into this freshly made term; false on a short read
    // or a count the record cannot hold.
    virtual bool readBinary(QIODevice* device);
    virtual QString typeName() const = 0;
    // ARGB colour for display state 0 (normal), 1 (highlighted) or 2 (selected).
    virtual uint32_t stateColor(int state) const = 0;

    // A new term of the class of type (0..6) filled by copyFrom from this one; null for other
    // codes. The caller owns it.
    zlThroughConnectionTerm* clone() const;
    // Base fields equal (floats exactly, so a NaN never equals); kind fields not compared.
    bool equals(const zlThroughConnectionTerm& other) const;
    // Rivets, fasteners and drills sit in holes.
    bool isInHole() const;
    // The kind's word followed by the number, with a leading "0" below 10.
    void setDefaultName(int number);
    // Takes over the parts, positions and pivot of source (normal excepted); a drill's
    // normalForces become its forceN and a 0 for every further part.
    void copyParts(const zlThroughConnectionTerm& source);
    // Sorts partIndices ascending; the positions follow (duplicates take the first one's).
    void sortParts();

    int32_t type = -1;
    QString name = QStringLiteral("NONAME");
    int32_t index = -1;
    int32_t subAreaIndex = -1;
    int32_t pivotPartIndex = -1;
    int32_t pivotCellIndex = -1;
    zlV3d pivotPosition;
    float uTexCoord = -1.0f;
    float vTexCoord = -1.0f;
    zlV3d normal{0.0f, 0.0f, 1.0f};
    int32_t geometryType = 0;
    QVector<int32_t> partIndices;
    QVector<zlV3d> startPositions; // one per part
    QVector<zlV3d> endPositions;   // one per part
    bool highlighted = false;
    bool selected = false;
    bool treePicked = false;
    int32_t shownPartIndex = 0;
    int32_t fieldMask = 0;            // zlTermField bits
    QVector<int32_t> netComplexNodes; // per net index
    zlTermIdentity identity;          // not copied by copyFrom, never stored

  protected:
    zlThroughConnectionTerm() = default;
    zlThroughConnectionTerm(const zlThroughConnectionTerm&) = default;
    zlThroughConnectionTerm& operator=(const zlThroughConnectionTerm&) = default;

    void copyBaseFrom(const zlThroughConnectionTerm& source);
    void writeBaseText(QIODevice* device) const;
    const char* readBaseText(zlTextFields& fields, const char* position);
    void writeBaseBinary(zlBinaryWriter& out) const;
    bool readBaseBinary(zlBinaryReader& in);
};

class zlProbeTerm : public zlThroughConnectionTerm
{
  public:
    zlProbeTerm();

    void copyFrom(const zlThroughConnectionTerm& source) override;
    QString typeName() const override;
    uint32_t stateColor(int state) const override;

    float result = zlNoTermResult;
};

class zlClampTerm : public zlThroughConnectionTerm
{
  public:
    zlClampTerm();

    bool writeText(QIODevice* device) const override;
    bool readText(zlTextFields& fields, const char* position, const char** next) override;
    void copyFrom(const zlThroughConnectionTerm& source) override;
    bool writeBinary(QIODevice* device) const override;
    bool readBinary(QIODevice* device) override;
    QString typeName() const override;
    uint32_t stateColor(int state) const override;

    // Entry i of forces, or the zero vector where the list is shorter.
    zlV3d forceAt(int i) const;

    QVector<zlV3d> forces; // one per part
    // The part the force is applied to, a position in partIndices; kept in memory only (no
    // record carries it).
    int32_t forcePartIndex = 0;
    float result = zlNoTermResult;
    float thickness = 0.0f;
};

class zlHoleTerm : public zlThroughConnectionTerm
{
  public:
    zlHoleTerm();
    // A copy shares the source's markers without owning them.
    zlHoleTerm(const zlHoleTerm& other);
    // Every field, the markers pointer list included. The markers keep their single owner:
    // the destination takes the source's list without owning it, and markers it owned that the
    // source does not list are deleted. Assigning a hole the list it already has changes
    // nothing; a hole without markers owns those added to it later.
    zlHoleTerm& operator=(const zlHoleTerm& other);
    ~zlHoleTerm() override;

    void copyFrom(const zlThroughConnectionTerm& source) override;
    QString typeName() const override;
    uint32_t stateColor(int state) const override;

    // Rebuilds every marker cone with its radius times factor.
    void scaleMarkers(float factor);
    // The number at the end of the name: its last two characters when both are digits, else
    // its last one; 0 when the name does not end in a digit.
    int numberFromName() const;
    // Whether this hole deletes its markers when it is destroyed.
    bool ownsMarkers() const { return m_ownsMarkers; }

    const QString& defaultFastenerName() const { return m_defaultFastenerName; }
    void setDefaultFastenerName(const QString& fastenerName) { m_defaultFastenerName = fastenerName; }

    float gap = -1.0f;
    zlV3d shift;
    float size = 0.1f;
    zlThroughConnectionTerm* perforationStructure = nullptr; // installed fixture, not owned
    QVector<zlMatrix4f> orientations;
    // Marker drawables, one per part; deleted with the hole that owns them.
    QVector<zlGlGeo*> markers;

  private:
    void deleteOwnedMarkers();

    QString m_defaultFastenerName;
    bool m_ownsMarkers = true;
};

// The kinds that sit in a hole.
class zlFixtureTerm : public zlThroughConnectionTerm
{
  public:
    bool writeText(QIODevice* device) const override;
    bool readText(zlTextFields& fields, const char* position, const char** next) override;
    void copyFrom(const zlThroughConnectionTerm& source) override;
    bool writeBinary(QIODevice* device) const override;
    bool readBinary(QIODevice* device) override;
    uint32_t stateColor(int state) const override;

    // The force vector (forceX, forceY, forceZ), in daN.
    zlV3d force() const { return zlV3d(forceX, forceY, forceZ); }
    // The only writers of the force vector: the vector alone (forceN, forceT and forceAbs stay),
    // and the normal force with the vector it makes along the normal.
    void setForce(const zlV3d& force);
    void setNormalForce(float force);

    float diameter = 1.0f;
    float length = 10.0f;
    uint32_t color = 0xffaaaa1fu; // ARGB
    float forceX = 0.0f;          // the force vector: set through setForce or setNormalForce
    float forceY = 0.0f;
    float forceZ = 0.0f;
    float forceN = 0.0f; // along normal; readers recompute it
    float forceT = 0.0f;
    float forceAbs = 0.0f;
    float result = 0.0f; // "pressure" in text records
    float thickness = 0.0f;
    int32_t holeIndex = -1;
    float rigidity = 0.0f;
    bool sliping = false;
    int32_t partIndex = -1;
    bool shown = true;

  protected:
    zlFixtureTerm() = default;
    zlFixtureTerm(const zlFixtureTerm&) = default;
    zlFixtureTerm& operator=(const zlFixtureTerm&) = default;

    void copyFixtureFrom(const zlFixtureTerm& source, bool withColor);
    // Sets forceN from the force vector and normal, snapped to a whole number within 0.01.
    void updateForceN();
    const char* readFixtureValues(zlTextFields& fields, const char* position);
};

class zlFastenerTerm : public zlFixtureTerm
{
  public:
    zlFastenerTerm();
    QString typeName() const override;
};

class zlRivetTerm : public zlFixtureTerm
{
  public:
    zlRivetTerm();
    QString typeName() const override;
    uint32_t stateColor(int state) const override;
};

class zlBlackFixTerm : public zlFixtureTerm
{
  public:
    zlBlackFixTerm();
    QString typeName() const override;
    uint32_t stateColor(int state) const override;
};

class zlDrillTerm : public zlFixtureTerm
{
  public:
    zlDrillTerm();

    bool writeText(QIODevice* device) const override;
    bool readText(zlTextFields& fields, const char* position, const char** next) override;
    void copyFrom(const zlThroughConnectionTerm& source) override;
    bool writeBinary(QIODevice* device) const override;
    bool readBinary(QIODevice* device) override;
    QString typeName() const override;
    uint32_t stateColor(int state) const override;

    // Entry i of normalForces, or 0 where the list is shorter.
    float normalForceAt(int i) const;

    QVector<float> normalForces; // along normal, one per part
};

// A new term with the defaults of the class of the code (0..6); null for other codes.
zlThroughConnectionTerm* zlCreateTerm(int code);
