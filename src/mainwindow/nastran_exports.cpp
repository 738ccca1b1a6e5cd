// The window's Nastran exports: the calculation nets, the contact zone, the hole node id pairs,
// the chosen deck merged with the contact forces or the contact constraints, and the gravity
// list of the current stage.
#include "mainwindow/nastran_exports.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "fem/bdf_model.h"
#include "fem/bdf_reader.h"
#include "fem/cfem_model.h"
#include "foundation/file_bytes.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "mainwindow/file_messages.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/view_load_sink.h"

#include <QRegularExpression>

#include <memory>

QString zlMergedDeckName(const QString& deckName, const QString& suffix)
{
    const int cut = deckName.lastIndexOf(QLatin1Char('/')) + 1;
    QString file = deckName.mid(cut);
    if (file.contains(QLatin1String(".bdf"), Qt::CaseInsensitive))
        file.replace(QLatin1String(".bdf"), suffix, Qt::CaseInsensitive);
    else
        file += suffix;
    return deckName.left(cut) + file;
}

QByteArray zlDeckHead(const QByteArray& deck, const QStringList& stopWords)
{
    const int zero = deck.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? deck : deck.left(zero));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    QByteArray out;
    for (const QString& line : lines) {
        for (const QString& word : stopWords)
            if (line.contains(word))
                return out;
        out += line.toLatin1();
        out += "\r\n";
    }
    return out;
}

QString zlContactExportName(const QString& fileName)
{
    if (fileName.right(3).compare(QLatin1String("jac"), Qt::CaseInsensitive) == 0)
        return fileName;
    return fileName + QStringLiteral(".jac");
}

QString zlContactDeckName(const QString& contactName)
{
    // Given as ".bdf", the node list's deck lands beside the contact list under ".ntc".
    const bool jac = contactName.right(4).compare(QLatin1String(".jac"), Qt::CaseInsensitive) == 0;
    return contactName.left(contactName.size() - (jac ? 4 : 0)) + QStringLiteral(".bdf");
}

QString zlFolderOfFile(const QString& fileName)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : fileName.left(slash);
}

namespace
{

const char* const kDeckFilter = "Model Files (*.bdf);;All Files (*)";

} // namespace

void zlWinMain::onActionExportNet()
{
    const zlChosenPath name =
        zlCurrentHost()->saveFileName(QStringLiteral("Export net..."), exportFolder,
                                      QStringLiteral("CalcNet Files (*.net);;All Files (*)"));
    if (name.isEmpty())
        return;
    exportFolder = zlFolderOfFile(name.path());
    zlNetScene* s = scene();
    // The net export names the part file it failed on.
    if (s && !s->exportNet(name))
        zlReportCannotWrite(QStringLiteral("Export net"), zlErrorFileName());
}

void zlWinMain::onActionExportContact()
{
    const zlChosenPath chosen =
        zlCurrentHost()->saveFileName(QStringLiteral("Export contact zone..."), exportFolder,
                                      QStringLiteral("CalcNet Files (*.jac);;All Files (*)"));
    zlNetScene* s = scene();
    if (chosen.isEmpty() || !s)
        return;
    const QString title = QStringLiteral("Export contact zone");
    const QString name = zlContactExportName(chosen.path());
    if (!s->exportContact(chosen.beside(name))) {
        zlReportCannotWrite(title, name);
        return;
    }
    // The node list's writer puts its deck under the name with ".bdf" replaced by ".ntc".
    const QString deck = zlContactDeckName(name);
    const QString deckFile = deck.left(deck.size() - 4) + QStringLiteral(".ntc");
    if (!s->exportContactNtc(chosen.beside(deck))) {
        zlReportCannotWrite(title, deckFile);
        return;
    }
    zlCurrentHost()->message(zlMESSAGE_INFO, title,
                             QStringLiteral("The contact node list is written to ") + zlQuotedName(name) +
                                 QStringLiteral("\nThe contact deck is written to ") +
                                 zlQuotedName(deckFile));
}

void zlWinMain::onActionExportHoleInd()
{
    const zlChosenPath name =
        zlCurrentHost()->saveFileName(QStringLiteral("Save file with ids"), QString(),
                                      QStringLiteral("Model Files (*.txt);;All Files (*)"));
    zlNetScene* s = scene();
    if (name.isEmpty() || !s)
        return;
    const zlCalcNet* net = s->netSet ? s->netSet->activeNet() : nullptr;
    QByteArray text;
    if (net) {
        for (const zlHoleTerm* hole : s->holes) {
            if (net->index < 0 || net->index >= hole->netComplexNodes.size())
                continue;
            const zlComplexNode record = s->subAreaRecord(hole->netComplexNodes.at(net->index));
            for (int k = 0; k + 1 < hole->partIndices.size(); ++k) {
                const int a = record.nodeAt(k);
                const int b = record.nodeAt(k + 1);
                if (a < 0 || b < 0)
                    continue;
                text += QByteArray::number(s->node(a).id) + ' ' + QByteArray::number(s->node(b).id) + ' ';
            }
        }
    }
    if (!zlWriteWholeFile(name, text))
        zlReportCannotWrite(QStringLiteral("Export hole ids"), name.path());
}

namespace
{

// The box of a deck that is not merged: the deck, the fault in its reader's words, and that no
// merged deck is written.
void refuseDeck(const QString& name, const QString& why)
{
    QString text = QStringLiteral("File can't be read: ") + zlQuotedName(name);
    const QStringList lines = why.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            text += QStringLiteral("\r\n") + line.trimmed();
    zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Read bdf file"),
                             text + QStringLiteral("\r\nNo merged deck is written."));
}

// Why the bulk-data reader did not load the deck: the file it could not read (the deck or one it
// includes) and why, else the reader's error text.
QString loadFailure(const zlBdfModel& model)
{
    if (!model.unreadFile.isEmpty())
        return zlQuotedName(model.unreadFile) + QStringLiteral(": ") + model.unreadReason;
    return model.reader ? model.reader->errorMessage() : QString();
}

} // namespace

// Both merges: the chosen deck loaded as the outside-solver model, then its head copied into the
// merged deck, followed by what the caller appends (false when that fails). The merged deck's
// name, empty when nothing was chosen or written; a deck that cannot be read is refused and a
// merged deck that cannot be written is reported.
QString zlWinMain::mergeDeck(const QString& suffix, const QStringList& stopWords,
                             const std::function<bool(QIODevice&)>& append)
{
    zlNetScene* s = scene();
    if (!s)
        return QString();
    const zlChosenPath chosen =
        zlCurrentHost()->openFileName(QStringLiteral("Open bdf file"), bdfFolder, QLatin1String(kDeckFilter));
    const QString& name = chosen.path();
    if (name.isEmpty())
        return QString();
    bdfFolder = zlFolderOfFile(name);
    auto model = std::make_unique<zlBdfModel>(zlViewLoadSink(view()));
    // The deck the user chose, read by its name, wherever it lies.
    if (!model->load(chosen)) {
        // The cards appended are of the exchange model: of another deck, or none, they would not
        // belong to this one.
        refuseDeck(name, loadFailure(*model));
        return QString();
    }
    s->cfemModel = std::make_unique<zlCfemModel>();
    s->cfemModel->setModel(std::move(model));
    QByteArray deck;
    QString why;
    // The deck the user chose, read again for its head.
    if (!zlReadInputFile(chosen, deck, &why)) {
        refuseDeck(name, why);
        return QString();
    }
    const QString merged = zlMergedDeckName(name, suffix);
    // The merged deck, beside the one the user chose.
    const bool written = zlWriteWholeFileThrough(chosen.beside(merged), [&](QIODevice& output) {
        return zlWriteAll(output, zlDeckHead(deck, stopWords)) && append(output);
    });
    if (!written) {
        zlReportCannotWrite(QStringLiteral("merge BDF"), merged);
        return QString();
    }
    return merged;
}

void zlWinMain::onActionContactForces()
{
    zlNetScene* s = scene();
    // The deck ends as the deck of contact constraints does, with its end card.
    const QString merged =
        mergeDeck(QStringLiteral("_contForce.bdf"), {QStringLiteral("ENDDATA")},
                  [s](QIODevice& out) { return zlWriteAll(out, s->exportContactForces() + "ENDDATA\r\n"); });
    // The box names the deck written, beside the chosen one, which stays as it was.
    if (!merged.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("merge BDF"),
                                 QStringLiteral("Forces for contact nodes are added to BDF file ") +
                                     zlShownFileName(merged));
}

void zlWinMain::onActionContactBDF()
{
    zlNetScene* s = scene();
    const QString merged =
        mergeDeck(QStringLiteral("_contact.bdf"), {QStringLiteral("MPCADD"), QStringLiteral("ENDDATA")},
                  [s](QIODevice& out) { return s->writeContactBdf(out) >= 0; });
    if (!merged.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("merge BDF"),
                                 QStringLiteral("MPC for contact nodes are added to BDF file ") +
                                     zlShownFileName(merged));
}

void zlWinMain::onActionGravityLoad()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    zlHost* host = zlCurrentHost();
    const zlChosenPath chosen =
        host->openFileName(QStringLiteral("Open file list for gravity load "), projectFolder(),
                           QStringLiteral("Model Files (*.dat);;All Files (*)"));
    const QString& name = chosen.path();
    if (name.isEmpty())
        return;
    // The list the user chose is read by its name, wherever it lies.
    zlSetErrorFileName(QString());
    const zlV3d direction = s->loadGravityFiles(chosen);
    zlStage* stage = s->currentStageObject();
    if (direction.length() > 0.0f && stage) {
        stage->setGravityFileName(name);
        stage->gravity = direction;
        // The stage file keeps the gravity of each stage.
        projectChanged();
        host->rebuildTree(zlTREE_STAGE);
    } else {
        // The list or the matrix file its reader refused, named, with the reader's words.
        const QString why = zlErrorFileName().isEmpty() || zlErrorReason().isEmpty()
                                ? QString()
                                : zlTextInputFailure(zlErrorFileName(), zlErrorReason());
        host->message(zlMESSAGE_INFO, QStringLiteral("Read gravityfile"),
                      QStringLiteral("Error: gravity couldn't be uploaded") +
                          (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
}
