// The default-fastener table of the scene and its links file "_fastHole.dat".
#include "scene/default_fasteners.h"

#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/file_bytes.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"
#include "scene/net_scene.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Keeps the table that groups the scene's holes by diameter and gives each group one default
// fastener name, copied into the holes themselves. The table stores hole indices, and holeFlags
// runs parallel to it with one flag per entry, so entries and flags must be added and removed
// together. Names come from a links file or a rename and are then pushed to the holes. Reading
// links only names entries that already exist, so the table has to be built first. Unlike the
// table's grouping, the size comparison here is exact, without a tolerance.
int zlCompareHoleSize(const zlHoleTerm* a, const zlHoleTerm* b)
{
    if (a->size < b->size)
        return -1;
    return a->size > b->size ? 1 : 0;
}

namespace
{

// The test is strict: a difference equal to the tolerance no longer matches.
bool matches(float entryDiameter, float size)
{
    return std::fabs(entryDiameter - size) < zlDefaultFastenerTolerance;
}

} // namespace

void zlNetScene::buildDefaultFastenerTable()
{
    // A rebuild drops the names chosen so far; the new entries start unnamed.
    defaultFasteners.clear();
    holeFlags.clear();
    // (size, hole index) in list order, sorted stably by size: holes of equal size keep their
    // list order, and every hole's index comes with it.
    std::vector<std::pair<float, int>> sorted;
    sorted.reserve(static_cast<size_t>(holes.size()));
    for (int i = 0; i < holes.size(); ++i)
        sorted.emplace_back(holes.at(i)->size, i);
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
    for (const auto& item : sorted) {
        // Each size is compared with the diameter of the open entry, which is the smallest of its
        // group, not with the previous hole. Sizes 5, 5.000008 and 5.000016 give two entries: the
        // second joins 5, the third is 0.000016 away from it and opens its own. This keeps a run
        // of close sizes from drifting into one group.
        if (defaultFasteners.isEmpty() || !matches(defaultFasteners.last().diameter, item.first)) {
            zlFastenerHoleLink entry;
            entry.diameter = item.first;
            defaultFasteners.append(entry);
        }
        defaultFasteners.last().holeIndices.append(item.second);
        // The entry has no name yet, so this clears the name the hole had before.
        holes.at(item.second)->setDefaultFastenerName(defaultFasteners.last().fastenerName);
    }
    holeFlags.assign(static_cast<size_t>(defaultFasteners.size()), 1);
}

int zlNetScene::findDefaultFastenerByDiameter(float diameter) const
{
    // The first entry within the tolerance wins. The scan does not rely on order, which matters
    // because entries added later stand at the end whatever their diameter.
    for (int e = 0; e < defaultFasteners.size(); ++e)
        if (matches(defaultFasteners.at(e).diameter, diameter))
            return e;
    return -1;
}

void zlNetScene::addHoleToFastenerTable(zlHoleTerm* h)
{
    // The table keeps the index and not the pointer, so its entries hold only as long as the
    // numbering of the holes does.
    const int index = holeIndex(h);
    const int e = findDefaultFastenerByDiameter(h->size);
    if (e < 0) {
        zlFastenerHoleLink entry;
        entry.diameter = h->size;
        entry.holeIndices.append(index);
        defaultFasteners.append(entry);
        holeFlags.push_back(1);
        // A new entry has no fastener yet, so a name the hole brought along is cleared to agree
        // with it.
        h->setDefaultFastenerName(QString());
        return;
    }
    defaultFasteners[e].holeIndices.append(index);
    h->setDefaultFastenerName(defaultFasteners.at(e).fastenerName);
}

void zlNetScene::removeHoleFromFastenerTable(zlHoleTerm* h)
{
    // The entry is found by the hole's present size, so call this before the size is changed;
    // otherwise the search goes to another entry or to none.
    const int e = findDefaultFastenerByDiameter(h->size);
    if (e < 0)
        return;
    QVector<int>& list = defaultFasteners[e].holeIndices;
    const int at = list.indexOf(holeIndex(h));
    // The name is cleared only if the hole was really listed in this entry.
    if (at >= 0) {
        list.removeAt(at);
        h->setDefaultFastenerName(QString());
    }
    // An entry without holes is dropped along with its fastener name. The reference list points
    // into that entry and must not be used after removeAt.
    if (list.isEmpty()) {
        defaultFasteners.removeAt(e);
        // The flag at the same position goes too, so that the flags behind it stay with their
        // entries.
        if (e < static_cast<int>(holeFlags.size()))
            holeFlags.erase(holeFlags.begin() + e);
    }
}

void zlNetScene::applyDefaultFasteners()
{
    for (const zlFastenerHoleLink& entry : qAsConst(defaultFasteners))
        for (int h : entry.holeIndices)
            if (zlHoleTerm* target = hole(h))
                target->setDefaultFastenerName(entry.fastenerName);
}

void zlNetScene::renameDefaultFastener(const QString& from, const QString& to)
{
    // Several diameters may use the same fastener, so the search does not stop at the first match.
    for (zlFastenerHoleLink& entry : defaultFasteners)
        if (entry.fastenerName == from)
            entry.fastenerName = to;
    applyDefaultFasteners();
}

bool zlNetScene::checkDefaultFastenerTable() const
{
    // An empty table is complete only for a scene without holes.
    if (defaultFasteners.isEmpty())
        return holes.isEmpty();
    int total = 0;
    for (const zlFastenerHoleLink& entry : defaultFasteners) {
        total += entry.holeIndices.size();
        if (fastenerLibrary.indexOf(entry.fastenerName) < 0)
            return false;
    }
    // Compares counts, not which holes are listed: three holes need entries whose lists add up to
    // three, such as 2 and 1.
    return total == holes.size();
}

QList<int> zlNetScene::fastenersInHolesOfDiameter(float diameter) const
{
    QList<int> result;
    const int count = fixtureCount();
    for (int i = 0; i < count; ++i) {
        const zlThroughConnectionTerm* term = fixture(i);
        // This check must stay ahead of the cast below, which reads holeIndex from the term as a
        // zlFixtureTerm.
        if (term->type != zlTermFastener)
            continue;
        const zlHoleTerm* h = hole(static_cast<const zlFixtureTerm*>(term)->holeIndex);
        // The limit here is 1e-6, ten times tighter than that of the table, so a hole can share a
        // table entry with this diameter and still not be listed.
        if (h && std::fabs(h->size - diameter) <= 1e-6f)
            result.append(i);
    }
    return result;
}

QList<int> zlNetScene::fastenersWithName(const QString& name) const
{
    QList<int> result;
    const int count = fixtureCount();
    for (int i = 0; i < count; ++i)
        if (fixture(i)->type == zlTermFastener && fixture(i)->name == name)
            result.append(i);
    return result;
}

int zlNetScene::writeFastHoleLinks(const QString& projectPath, const zlFileTarget& file)
{
    QString name = file.path();
    if (name.isEmpty()) {
        // The last four characters, meant for a dot and a three-letter suffix, are cut: "wing.abc"
        // gives "wing_fastHole.dat". A shorter path gives just "_fastHole.dat". The derived name
        // is stored in the project before writing and stays there if the write fails.
        name = projectPath.left(qMax(0, projectPath.size() - 4)) + QStringLiteral("_fastHole.dat");
        project.fastenerHoleLinksFile = name;
    }
    QByteArray lines;
    int n = 0;
    for (const zlFastenerHoleLink& entry : qAsConst(defaultFasteners)) {
        // Entries without a fastener are left out and not counted, so the number in the head
        // agrees with the lines that follow. That is why the lines are gathered before the head.
        if (entry.fastenerName.isEmpty())
            continue;
        lines += QByteArray::number(static_cast<double>(entry.diameter), 'g', 6) + "   " +
                 entry.fastenerName.toLatin1() + "\r\n";
        ++n;
    }
    QByteArray bytes = "numLinks=" + QByteArray::number(n) + "\r\n";
    // The titles' line is written only when links follow; the reader counts on it and takes its
    // first link from the third line.
    if (n > 0)
        bytes += "Hole diameter  / Fastener name\r\n" + lines;
    // A path given by the caller is used as it is; only a derived name goes through fileToWrite,
    // which may give no target.
    const std::optional<zlFileTarget> target = file.path().isEmpty() ? fileToWrite(name) : file;
    if (!target || !zlWriteWholeFile(*target, bytes, nullptr, zlWRITE_SYNCED)) {
        zlSetErrorFileName(name);
        return zlLoadCannotCreateFile;
    }
    return 0;
}

int zlNetScene::readFastHoleLinks(const QString& fileName)
{
    if (fileName.isEmpty())
        return zlLoadCannotOpenFile;
    QByteArray bytes;
    if (!zlReadTextInputOrRefuse(targetOf(fileName), fileName, bytes))
        return zlLoadCannotOpenFile;
    // The whole file is checked before any name is given: a number that is not finite, a count
    // past the lines there are, a file cut inside a line refuse it with their line and field.
    zlTextFields fields(fileName, bytes);
    auto refused = [&]() { return fields.registered(zlLoadInvalidFormat); };
    const QVector<zlTextLine> lines = fields.lines(true);
    if (lines.isEmpty()) {
        fields.refuseFile(QStringLiteral("it is empty"));
        return refused();
    }
    auto lineText = [&](const zlTextLine& line) {
        return QString::fromLatin1(bytes.mid(line.start, line.length));
    };
    const QString first = lineText(lines.first());
    if (!first.contains(QLatin1String("numLinks"))) {
        fields.refuseLine(lines.first().number, QStringLiteral("it does not start with numLinks"));
        return refused();
    }
    // The count is the last piece around the equals sign: "numLinks=3" gives "3".
    const QStringList count = first.split(QLatin1Char('='), Qt::SkipEmptyParts);
    int n = 0;
    if (!fields.toInt(count.isEmpty() ? QString() : count.last(), lines.first().number, "numLinks", n, 0) ||
        !fields.endsWhole(zlLastLine::notCounted))
        return refused();
    // The line after the count is the titles' line; a link a line after it.
    const int held = qMax(0, lines.size() - 2);
    // Two links need four lines, so a file of three lines holds one and is refused. Lines beyond
    // the count are ignored.
    if (n > held) {
        fields.refuseLine(lines.last().number,
                          QStringLiteral("the file ends after %1 of its %2 links").arg(held).arg(n));
        return refused();
    }
    // The links are collected first and applied afterwards, so a bad diameter in a later line
    // leaves the table as it was.
    QVector<QPair<float, QString>> links;
    for (int k = 0; k < n; ++k) {
        const zlTextLine& line = lines.at(k + 2);
        const QStringList parts =
            lineText(line).split(QRegularExpression(QStringLiteral("[ \t]")), Qt::SkipEmptyParts);
        // A line that does not split into exactly two pieces is passed over without refusing the
        // file, though it still used up one of the n links.
        if (parts.size() != 2)
            continue;
        float diameter = 0.0f;
        if (!fields.toFloat(parts.at(0), line.number, "Hole diameter", diameter))
            return refused();
        links.append({diameter, parts.at(1)});
    }
    for (const auto& link : qAsConst(links)) {
        const int e = findDefaultFastenerByDiameter(link.first);
        // A diameter that no hole has is ignored; reading adds no entries. If two links match the
        // same entry, the later one stays.
        if (e < 0)
            continue;
        defaultFasteners[e].fastenerName = link.second;
        for (int h : qAsConst(defaultFasteners.at(e).holeIndices))
            if (zlHoleTerm* target = hole(h))
                target->setDefaultFastenerName(link.second);
    }
    return 0;
}
