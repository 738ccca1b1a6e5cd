// Fixtures installed in bulk without undo records: a hole list ("*.slv") filled with the holes'
// default fasteners, computed after each one, and a fastening command on named holes of a part.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "scene/net_scene.h"

#include <QRegularExpression>

// Fills or empties holes in bulk through removeFixtureAt and installFixtureInHole, logging what is
// skipped or replaced. The hole list addresses holes by number, takes each hole's own default
// fastener and has the host calculate after each hole it handles. The command addresses holes by
// name within one part, uses one library entry for all of them and starts no calculation itself.
// Neither undoes earlier holes when a later one fails, so a caller has to look at the counts as
// well as the result.
bool zlNetScene::loadFastenings(const zlChosenPath& list, int* installed, QStringList* skipped)
{
    const QString& fileName = list.path();
    // Both outputs are reset before the file is read, so they hold nothing stale if the read
    // fails. Either pointer may be null.
    if (installed)
        *installed = 0;
    if (skipped)
        skipped->clear();
    // Read bounded, as every text input: the text up to its first zero byte.
    QByteArray bytes;
    if (!zlReadTextInputOrRefuse(list, fileName, bytes))
        return false;
    // The whole text is split before any hole is touched: "3;5, x 7" gives 3, 5 and 7, with x
    // reported as skipped. Repeated numbers are kept, so such a hole is handled again.
    QVector<int> indices;
    const QStringList parts = QString::fromLatin1(bytes).split(
        QRegularExpression(QStringLiteral("[; \t,\n\r]")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const int d = part.toInt(&ok, 10);
        if (ok) {
            indices.append(d);
            continue;
        }
        if (skipped)
            skipped->append(part);
        zlProgramLog().writeLine(QStringLiteral("Hole list ") + zlQuotedName(fileName) +
                                 QStringLiteral(": ") + zlQuotedName(part) +
                                 QStringLiteral(" is not a hole number and is skipped"));
    }

    zlHost* host = zlCurrentHost();
    // The default names are needed below, so an incomplete table is first offered to the host for
    // completion. The table is checked again afterwards, because a finished assignment need not
    // have covered all holes.
    if (!checkDefaultFastenerTable()) {
        const bool finished = host->assignDefaultFasteners();
        if (!finished || !checkDefaultFastenerTable()) {
            host->message(zlMESSAGE_WARNING, QStringLiteral("Warning"),
                          QStringLiteral("Please, assign default fastners"));
            return false;
        }
    }

    for (int d : indices) {
        // The number in the file is used directly as the index of the hole, without a shift.
        zlHoleTerm* h = hole(d);
        if (!h) {
            if (skipped)
                skipped->append(QString::number(d));
            zlProgramLog().writeLine(QStringLiteral("Hole list ") + zlQuotedName(fileName) +
                                     QStringLiteral(": there is no hole ") + QString::number(d) +
                                     QStringLiteral("; it is skipped"));
            continue;
        }
        if (h->perforationStructure) {
            // The hole holds a pointer to its fixture while removal works by index, hence the
            // lookup.
            removeFixtureAt(fixtureIndex(h->perforationStructure), false);
            zlProgramLog().writeLine(QStringLiteral("Hole #") + QString::number(d) +
                                     QStringLiteral(" already had FFE. It is replaced by slv file data."));
        }
        const zlFixtureTerm* entry = fastenerLibrary.findByName(h->defaultFastenerName());
        // Stops the run at this hole; fixtures installed before it stay, and installed tells how
        // many there were.
        if (!entry)
            return false;
        // The install stands first in the condition so that it also runs when the caller passes no
        // counter.
        if (installFixtureInHole(*entry, d) && installed)
            ++*installed;
        // Calculated inside the loop, so each fixture goes in on the results left by the ones
        // before it. This also runs when the install returned false.
        host->calculate();
    }
    return true;
}

int zlNetScene::runFastCommand(const zlThroughConnectionTerm*, int part, const QStringList& holeNames,
                               const QString& entryName, bool remove, bool& logged)
{
    logged = false;
    const zlFixtureTerm* entry = nullptr;
    if (!remove) {
        entry = fastenerLibrary.findByName(entryName);
        // An unknown entry name ends the command with 0 and logged still false, which lets the
        // caller tell it from a run that reported something.
        if (!entry)
            return 0;
    }
    auto log = [&logged](const QString& line) {
        zlProgramLog().writeLine(line);
        logged = true;
    };
    // Removes the hole's fixture; a failure is logged.
    auto removeFrom = [&](zlHoleTerm* h, const QString& name) {
        if (removeFixtureAt(fixtureIndex(h->perforationStructure), false))
            return true;
        log(QStringLiteral("Cannot remove fixture from the hole ") + name);
        return false;
    };
    int count = 0;
    for (const QString& name : holeNames) {
        bool matched = false;
        // The loop goes on after a match, so all holes of the part that carry this name are
        // handled. A hole through several parts matches for each of them.
        for (int i = 0; i < holes.size(); ++i) {
            zlHoleTerm* h = holes.at(i);
            if (!h->partIndices.contains(part) || h->name != name)
                continue;
            matched = true;
            if (remove) {
                if (!h->perforationStructure)
                    log(QStringLiteral("The hole ") + name + QStringLiteral(" is already empty."));
                else if (removeFrom(h, name))
                    ++count;
                // Needed for removal: entry is null in that mode and the code below reads through
                // it.
                continue;
            }
            if (h->perforationStructure) {
                log(QStringLiteral("Some fixture is already installed in the hole ") + name +
                    QStringLiteral(". This fixture is replaced by new one."));
                removeFrom(h, name);
            }
            // Only a larger diameter is refused, and without a tolerance: 5.0 goes into a hole of
            // 5.0, 5.1 does not.
            if (entry->diameter > h->size) {
                log(QStringLiteral(
                        "Cannot install fixture because its diameter is larger than the diameter of the "
                        "hole ") +
                    name);
                continue;
            }
            if (installFixtureInHole(*entry, i))
                ++count;
        }
        if (!matched)
            log(QStringLiteral("Cannot find a hole with name ") + name + QStringLiteral(" for the part ") +
                partName(part));
    }
    // Counts removed fixtures in a removal and installed ones otherwise; a replacement counts
    // once.
    return count;
}
