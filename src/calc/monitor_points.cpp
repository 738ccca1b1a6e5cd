// Monitor point kinds, component texts, the binary record of a point and the set of points.
#include "calc/monitor_points.h"

#include "foundation/binary_stream.h"

#include <QIODevice>

#include <cstring>

// Holds the fixed tables of the monitor point kinds and builds on them the text lookups, the
// points' component values, their binary record and the set that owns them. The kind number is the
// shared index: it selects the section name, the component count and the text table, so these
// tables must keep one order and matching lengths. The set creates a point of the class that
// belongs to a kind, and its constructor sizes the values from the count table. The record writer
// and reader have no field tags, so both must go through the fields in the same order.
const int32_t zlMonitorComponentCounts[zlMonitorKindCount] = {12, 40, 28, 4, 10, 8};

namespace
{

// Width of the name field in the binary record, used by the writer and the reader alike; another
// value shifts every field after the name.
constexpr int kNameBytes = 32;

// These spellings are also keys of the monitor matrix files: both readers compare each section's
// name with the entry for its kind and refuse a mismatch. The order of the entries is the order in
// which the sections must stand.
const char* const kKindNames[zlMonitorKindCount] = {"MP_NODE", "MP_3D",  "MP_2D",
                                                    "MP_ROD",  "MP_BAR", "MP_BEAM"};

const char* const kNodeTexts[12] = {
    "Translation in global x direction",    "Translation in global y direction",
    "Translation in global z direction",    "Rotation over global Ox axis",
    "Rotation over global Oy axis",         "Rotation over global Oz axis",
    "Reaction force in global x direction", "Reaction force in global y direction",
    "Reaction force in global z direction", "Moment about global Ox axis",
    "Moment about global Oy axis",          "Moment about global Oz axis",
};

// The strain half repeats the layout of the stress half 20 places on: the xx stress is index 0 and
// the xx strain 20, the mean pressure 18 and the volumetric strain 38.
const char* const kSolidTexts[40] = {
    "xx stress component ",
    "yy stress component ",
    "zz stress component ",
    "xy stress component ",
    "xz stress component ",
    "yz stress component ",
    "1st principal stress value",
    "2nd principal stress value",
    "3rd principal stress value",
    "1st principal stress axis x",
    "1st principal stress axis y",
    "1st principal stress axis z",
    "2nd principal stress axis x",
    "2nd principal stress axis y",
    "2nd principal stress axis z",
    "3rd principal stress axis x",
    "3rd principal stress axis y",
    "3rd principal stress axis z",
    "Mean pressure",
    "Von Mises stress",
    "xx strain component",
    "yy strain component",
    "zz strain component",
    "xy strain component",
    "xz strain component",
    "yz strain component",
    "1st principal strain value",
    "2nd principal strain value",
    "3rd principal strain value",
    "1st principal strain axis x",
    "1st principal strain axis y",
    "1st principal strain axis z",
    "2nd principal strain axis x",
    "2nd principal strain axis y",
    "2nd principal strain axis z",
    "3rd principal strain axis x",
    "3rd principal strain axis y",
    "3rd principal strain axis z",
    "Volumetric strain",
    "Von Mises strain",
};

// Four runs of seven: stress on A from 0, strain on A from 7, stress on B from 14, strain on B
// from 21. Von Mises closes each run, so on B the strain one is 27.
const char* const kShellTexts[28] = {
    "xx stress component on A", "yy stress component on A", "xy stress component on A",
    "Principal stress A angle", "Principal stress A max",   "Principal stress A min",
    "Von Misses stress A",      "xx strain component on A", "yy strain component on A",
    "xy strain component on A", "Principal strain A angle", "Principal strain A max",
    "Principal strain A min",   "Von Misses strain A",      "xx stress component on B",
    "yy stress component on B", "xy stress component on B", "Principal stress B angle",
    "Principal stress B max",   "Principal stress B min",   "Von Misses stress B",
    "xx strain component on B", "yy strain component on B", "xy strain component on B",
    "Principal strain B angle", "Principal strain B max",   "Principal strain B min",
    "Von Misses strain B",
};

const char* const kRodTexts[4] = {"Axial stress component", "Torsional stress component",
                                  "Axial strain component", "Torsional strain component"};

const char* const kBeamTexts[8] = {
    "Maximum of normal stress component in A", "Minimum of normal stress component in A",
    "Maximum of normal strain component in A", "Minimum of normal strain component in A",
    "Maximum of normal stress component in B", "Minimum of normal stress component in B",
    "Maximum of normal strain component in B", "Minimum of normal strain component in B",
};

// A bar has these two components first and then the eight beam ones, which gives its count of 10.
const char* const kBarFirstTexts[2] = {"Axial force", "Axial strain"};

} // namespace

QString zlMonitorKindName(int32_t kind)
{
    if (kind < 0 || kind >= zlMonitorKindCount)
        return QString();
    return QString::fromLatin1(kKindNames[kind]);
}

QString zlMonitorComponentDescription(int32_t kind, int32_t index)
{
    // The kind is tested before it indexes the count table; the order of the conditions keeps an
    // unknown kind from reading outside it. A refused pair gives a null string.
    if (kind < 0 || kind >= zlMonitorKindCount || index < 0 || index >= zlMonitorComponentCounts[kind])
        return QString();
    const char* text = nullptr;
    switch (kind) {
    case zlMP_NODE:
        text = kNodeTexts[index];
        break;
    case zlMP_3D:
        text = kSolidTexts[index];
        break;
    case zlMP_2D:
        text = kShellTexts[index];
        break;
    case zlMP_ROD:
        text = kRodTexts[index];
        break;
    case zlMP_BAR:
        // Bar index 2 is the first beam text and index 9 the last, kBeamTexts[7].
        text = index < 2 ? kBarFirstTexts[index] : kBeamTexts[index - 2];
        break;
    // Only the beam kind arrives here, since the range check has already turned away unknown
    // numbers.
    default:
        text = kBeamTexts[index];
        break;
    }
    return QString::fromLatin1(text);
}

// The kind indexes the count table unchecked, so it must be a valid one. The values are sized from
// componentCount, which therefore has to be declared before them in the class, as members are
// initialised in declaration order.
zlMonitorPointBase::zlMonitorPointBase(int32_t pointKind)
    : zlMonitorPointAbstract(pointKind), componentCount(zlMonitorComponentCounts[pointKind]),
      values(static_cast<std::size_t>(componentCount), 0.0f)
{
}

// Sets each value to its own index, so a node point gets 0 to 11, and overwrites what was there.
// The matrix reader calls it for every point it fills.
void zlMonitorPointBase::fillComponents()
{
    for (int32_t i = 0; i < componentCount; ++i)
        values[static_cast<std::size_t>(i)] = static_cast<float>(i);
}

void zlMonitorPointBase::writeBinary(QIODevice& device) const
{
    zlBinaryWriter out(device);
    out.putInt(kind);
    out.putInt(id);
    // The buffer starts zeroed and takes at most 31 bytes, so the field always ends in a zero
    // byte: a name of 40 characters is stored as its first 31.
    char nameBytes[kNameBytes] = {};
    const QByteArray latin = name.toLatin1();
    std::memcpy(nameBytes, latin.constData(),
                static_cast<std::size_t>(std::min(latin.size(), kNameBytes - 1)));
    device.write(nameBytes, kNameBytes);
    out.putInt(coefficients.size());
    out.putFloats(coefficients.constData(), coefficients.size());
    const char selectedByte = static_cast<char>(selected);
    device.write(&selectedByte, 1);
    out.putInt(partIndex);
    // No count precedes the values, unlike the coefficients: their number is componentCount, 12
    // for a node point.
    out.putFloats(values.data(), componentCount);
}

bool zlMonitorPointBase::readBinary(QIODevice& device)
{
    zlBinaryReader in(device, zlDeviceFileName(device));
    // Kind and id wait in locals until the name bytes are in, so a record cut before that point
    // changes nothing. Later failures return false with the fields read so far already replaced.
    int32_t newKind = 0;
    int32_t newId = 0;
    if (!in.getInt("kind", newKind) || !in.getInt("id", newId))
        return false;
    char nameBytes[kNameBytes];
    if (device.read(nameBytes, kNameBytes) != kNameBytes)
        return false;
    kind = newKind;
    id = newId;
    // The name ends at its first zero byte; a field without one is taken whole.
    name = QString::fromLatin1(nameBytes, static_cast<int>(strnlen(nameBytes, kNameBytes)));
    int32_t count = 0;
    if (!in.getCount("coefficient count", count, 4))
        return false;
    coefficients.resize(count);
    if (!in.getFloats("coefficient", coefficients.data(), count))
        return false;
    char selectedByte = 0;
    if (device.read(&selectedByte, 1) != 1)
        return false;
    selected = static_cast<uint8_t>(selectedByte);
    return in.getInt("part", partIndex) && in.getFloats("value", values.data(), componentCount);
}

// Appends at the back, which the matrix reader relies on when it takes the new point from there.
// An unknown kind adds nothing and returns its own status.
int zlMonitorPointSet::addNew(int32_t kind)
{
    std::unique_ptr<zlMonitorPointBase> point;
    switch (kind) {
    case zlMP_NODE:
        point = std::make_unique<zlMonitorPointNode>();
        break;
    case zlMP_3D:
        point = std::make_unique<zlMonitorPoint3D>();
        break;
    case zlMP_2D:
        point = std::make_unique<zlMonitorPoint2D>();
        break;
    case zlMP_ROD:
        point = std::make_unique<zlMonitorPointRod>();
        break;
    case zlMP_BAR:
        point = std::make_unique<zlMonitorPointBar>();
        break;
    case zlMP_BEAM:
        point = std::make_unique<zlMonitorPointBeam>();
        break;
    default:
        return zlMonitorUnknownKind;
    }
    points.push_back(std::move(point));
    return 0;
}

// Searches in set order, so the first of several equal names wins, the same rule the matrix
// reader's name index follows. The set keeps ownership of the point returned.
zlMonitorPointBase* zlMonitorPointSet::findByName(const QString& name) const
{
    for (const auto& point : points)
        if (point->name == name)
            return point.get();
    return nullptr;
}
