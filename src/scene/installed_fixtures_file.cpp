// The installed-fixtures side file: the terms of the current stage as key=value text records,
// and their reading back with the links into the holes.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "calc/term_text_records.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"
#include "foundation/text_scan.h"
#include "scene/net_scene.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Hole records belong to the fastener map, never to this file.
bool isInstalledKind(int code)
{
    return code == zlTermRivet || code == zlTermFastener || code == zlTermClamp || code == zlTermProbe ||
           code == zlTermDrill || code == zlTermBlackFix;
}

} // namespace

bool zlNetScene::writeFixtures(const zlFileTarget& target) const
{
    const QString& fileName = target.path();
    const zlStage* stage = currentStageObject();
    const int count = stage ? stage->termCount() : 0;
    const bool written = zlWriteWholeFileThrough(
        target,
        [stage, count](QIODevice& file) {
            file.write("numFixtures=" + QByteArray::number(count) + "\r\n");
            for (int i = 0; i < count; ++i)
                stage->termAt(i)->writeText(&file);
            return true;
        },
        nullptr);
    if (!written)
        zlSetErrorFileName(fileName);
    return written;
}

bool zlNetScene::readFixtures(const QString& fileName, int* installed)
{
    if (installed)
        *installed = 0;
    // Read bounded, as every text input: a pipe, device, huge file or endless line stops it at once.
    QByteArray text;
    if (!zlReadTextInputOrRefuse(targetOf(fileName), fileName, text))
        return false;
    zlStage* stage = currentStageObject();
    if (!stage)
        return false;

    // Every number is checked as it is read: a refusal names the file, the line and the field.
    zlTextFields fields(fileName, text);
    auto refused = [&]() { return fields.registered(false); };
    char token[31];
    const char* position = zlTextScan::nextToken(text.constData(), token, sizeof token);
    if (std::strcmp(token, "numFixtures") != 0) {
        fields.refuseFile(text.isEmpty() ? QStringLiteral("it is empty")
                                         : QStringLiteral("it does not start with numFixtures"));
        return refused();
    }
    // Every record takes more than one byte of the text.
    int count = 0;
    position = zlTextScan::nextInt(position, fields, "numFixtures", count, 0, text.size());
    if (!position || !fields.endsWhole(zlLastLine::notCounted))
        return refused();
    if (holes.isEmpty() && count != 0)
        return false;

    // The stage differs from the project's files once a term of the file stays in it, the file
    // read whole or not.
    struct TellChange {
        const zlStage& stage;
        const int before;
        ~TellChange()
        {
            if (stage.termCount() != before)
                zlCurrentHost()->projectChanged();
        }
    } tell{*stage, stage->termCount()};
    bool replaced = false;
    for (int i = 0; i < count; ++i) {
        const int code = zlReadTermTypeCode(position);
        if (!isInstalledKind(code)) {
            char next[2];
            const char* after = zlTextScan::nextToken(position, next, sizeof next);
            fields.refuseAt(
                after,
                next[0] == '\0'
                    ? QStringLiteral("the file ends before record %1 of %2").arg(i + 1).arg(count)
                    : QStringLiteral("record %1 of %2 is no fixture of a stage").arg(i + 1).arg(count));
            return refused();
        }
        std::unique_ptr<zlThroughConnectionTerm> term(zlCreateTerm(code));
        if (!term || !term->readText(fields, position, &position))
            return refused();
        term->index = i;
        // The file names holes by their place in the fastener map.
        if (!remapReadHoleIndex(term.get()))
            continue;
        zlThroughConnectionTerm* added = term.get();
        stage->adoptTerm(std::move(term));
        if (!added->isInHole()) {
            if (installed)
                ++*installed;
            continue;
        }

        auto* fixture = static_cast<zlFixtureTerm*>(added);
        zlHoleTerm* target = hole(fixture->holeIndex);
        if (target && target->perforationStructure) {
            removeFixtureAt(fixtureIndex(target->perforationStructure), false);
            zlProgramLog().writeLine(QStringLiteral("Hole #") + QString::number(fixture->holeIndex) +
                                     QStringLiteral(" already had FFE. It is replaced by file data."));
            replaced = true;
        }
        if (target) {
            target->perforationStructure = fixture;
            fixture->subAreaIndex = target->subAreaIndex;
            if (installed)
                ++*installed;
        } else {
            // A fixture of a hole the project does not have is dropped.
            if (stiffness > 0.0f)
                updateAfterFixtureChange(fixtureIndex(fixture));
            stage->removeTerm(fixtureIndex(fixture));
        }
    }
    if (replaced)
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Warning"),
                                 QStringLiteral("Some FFE were replaced. See log file for details."));
    return true;
}
