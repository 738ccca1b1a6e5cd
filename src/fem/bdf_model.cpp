// The load of a bulk-data model: reading the files, then one build step per kind of object,
// each stopping the load at its first failing record.
#include "fem/bdf_model.h"

#include "fem/bdf_list_cards.h"
#include "fem/bdf_load_sink.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace
{

// A compressed file: 64 unused bytes, the length of the compressed block (32-bit little-endian),
// the block (a 4-byte big-endian length of the text and its zlib stream).
constexpr qint64 kQzHeaderSize = 68;
constexpr int kQzLengthOffset = 64;
// Deflate never packs more than 1032 bytes into one; a larger claimed text length is corrupt.
constexpr quint64 kMaxDeflateRatio = 1032;

// The test covers the last part of the path only, so a folder named "x.qz" does not count. It
// looks for ".qz" anywhere in the name, in either case: "deck.QZ" and "deck.qz.1" both count.
bool isCompressedName(const QString& fileName)
{
    return QFileInfo(fileName).fileName().contains(QLatin1String(".qz"), Qt::CaseInsensitive);
}

// The text of a compressed file's bytes; false when they are corrupt. A text longer than the
// input size bound is refused with the reason in why, so that no file unpacks past it.
bool readCompressed(const QByteArray& bytes, QByteArray& text, QString& why)
{
    // Every size is checked before the bytes it covers are read. A failure that leaves why empty
    // means corrupt data to readFiles.
    const qint64 size = bytes.size();
    if (size < kQzHeaderSize)
        return false;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.constData()) + kQzLengthOffset;
    // The bytes are widened to unsigned before the shifts, so a high top byte cannot overflow a
    // signed int. A length with its top bit set comes out negative and is refused below.
    const int32_t length =
        static_cast<int32_t>(static_cast<uint32_t>(h[0]) | (static_cast<uint32_t>(h[1]) << 8) |
                             (static_cast<uint32_t>(h[2]) << 16) | (static_cast<uint32_t>(h[3]) << 24));
    // Bytes after the block are tolerated, but a block reaching past the end is not. With 100
    // bytes in the file, lengths 5 to 32 pass; 4 or less would leave no stream behind the length
    // prefix.
    if (length < 0 || length > size - kQzHeaderSize || length <= 4)
        return false;
    const QByteArray block = bytes.mid(kQzHeaderSize, length);
    const auto* b = reinterpret_cast<const unsigned char*>(block.constData());
    const quint64 claimed = (static_cast<quint64>(b[0]) << 24) | (static_cast<quint64>(b[1]) << 16) |
                            (static_cast<quint64>(b[2]) << 8) | static_cast<quint64>(b[3]);
    // This runs before unpacking, so a false length cannot cause a huge allocation. A block of 104
    // bytes holds 100 bytes of stream and may claim at most 103200 bytes of text.
    if (claimed > static_cast<quint64>(length - 4) * kMaxDeflateRatio)
        return false;
    // Filling why is what makes readFiles report this as an unreadable file with a reason, not as
    // a corrupt one.
    if (claimed > static_cast<quint64>(zlInputSizeLimit())) {
        why = QStringLiteral("its text is larger than %1 bytes").arg(zlInputSizeLimit());
        return false;
    }
    // qUncompress expects exactly this layout, the 4-byte big-endian length followed by the zlib
    // stream, and returns an empty array on bad data. An empty text therefore counts as a failure.
    text = qUncompress(block);
    return !text.isEmpty();
}

// The current time as "hh:mm:ss (dd.MM.yyyy)".
QString timeStamp()
{
    // The clock is read once, so that time and date belong together even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return now.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" (") +
           now.date().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(")");
}

// An empty component or "0" marks a scalar point. applySpc1 uses this to choose between the scalar
// id list and the nodes, applySpc only to accept the text.
bool isScalarComponent(const QString& component)
{
    return component.isEmpty() || component == QLatin1String("0");
}

} // namespace

// The sink is kept as a plain pointer and is not deleted here, so it must stay valid while a load
// runs.
zlBdfModel::zlBdfModel(zlBdfLoadSink* loadSink, QObject* parent) : QObject(parent), sink(loadSink)
{
}

zlBdfModel::~zlBdfModel()
{
    clear();
}

void zlBdfModel::clear()
{
    nodes.clear();
    elements.clear();
    connectors.clear();
    mpcConnectors.clear();
    groups.clear();
    materials.clear();
    coordSystems.clear();
    constraints.reset();
    reader.reset();
    nodeCount = 0;
    // The id sets must be emptied together with the vectors they mirror. Otherwise a material or
    // system read afterwards would be taken for a repeat and dropped.
    m_materialIds.clear();
    m_systemIds.clear();
}

// Starts with a fresh reader, which also holds the error text of each later step. Only a failure
// in readFiles is logged here as well; the build steps leave their reason in the reader.
bool zlBdfModel::load(const zlInputTarget& deck)
{
    reader = std::make_unique<zlBdfReader>();
    reader->setSink(sink);
    if (!readFiles(deck)) {
        sendLog(QStringLiteral("Error in the data file format:\n") + reader->errorMessage(),
                zlLOG_LOAD_ERROR);
        return false;
    }
    sendStartLine("Start reading ascii nodes at ");
    // The chain stops at the first step that fails. Nodes must come before the records, because
    // applySpc1 writes components into the nodes already built.
    if (!buildNodes() || !buildMaterials() || !buildGroups() || !buildElements() || !buildCoordSystems() ||
        !buildRecords())
        return false;
    // Reached only when each step succeeded, so after a failed first load the count is still 0
    // although nodes may be filled.
    nodeCount = static_cast<int32_t>(nodes.size());
    return true;
}

bool zlBdfModel::readFiles(const zlInputTarget& deck)
{
    unreadFile.clear();
    unreadReason.clear();
    reader->addFile(deck.path());
    // The reader supplies the names one by one, and an empty name ends the loop. The next one is
    // requested only after the current file has been read and parsed.
    for (QString name = reader->fileName(reader->currentFile()); !name.isEmpty(); name = reader->nextFile()) {
        // Read bounded, and only regular files: a device never ends and a FIFO blocks the open.
        QByteArray text;
        QString why;
        const bool compressed = isCompressedName(name);
        const zlInputTarget input = zlFileTargetLike(deck, name);
        bool read = compressed ? zlReadInputFile(input, text, &why) : zlReadTextInput(input, &text, &why);
        // Set when the bytes could be read but did not unpack and no reason was given. It selects
        // the error text and leaves unreadFile empty, since the file itself was readable.
        bool corrupt = false;
        if (read && compressed) {
            // The packed bytes get their own handle because text is also the output of the call.
            const QByteArray bytes = text;
            read = readCompressed(bytes, text, why);
            corrupt = !read && why.isEmpty();
        }
        if (corrupt) {
            reader->setErrorMessage(QStringLiteral("Corrupt compressed file: ") + zlQuotedName(name));
            return false;
        }
        if (!read) {
            unreadFile = name;
            unreadReason = why;
            reader->setErrorMessage(QStringLiteral("Cannot open file: ") + zlQuotedName(name));
            return false;
        }
        if (!reader->read(text))
            return false;
    }
    // Renumbering waits until all files are in, so that it sees the cards of the whole deck. The
    // build steps then work with internal ids.
    if (!reader->renumber())
        return false;
    reader->buildPartGroups();
    reader->writeRecognized(QStringLiteral("Recognized_BDF.log"));
    reader->reportUnrecognized(QStringLiteral("Unrecognized_BDF.log"));
    return true;
}

bool zlBdfModel::buildNodes()
{
    const std::vector<zlBdfElementAbstract*>& list = reader->categoryList(zlSPEC_GRID);
    // The empty list is refused before the start signal is sent, so no stop signal is owed on this
    // path.
    if (list.empty()) {
        reader->setErrorMessage(QStringLiteral("No existing nodes found\n"));
        return false;
    }
    sendStart();
    nodes.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        sendPercent(i, list.size());
        // The node is added before it is filled, so node i matches card i of the list and a
        // failing node stays in the model. applySpc1 relies on these positions.
        nodes.emplace_back();
        if (!nodes.back().setFromCard(*list[i]))
            return failStep(list[i]->recordText());
    }
    sendStop();
    sendLog(QStringLiteral("Read ") + QString::number(nodes.size()) + QStringLiteral(" nodes"),
            zlLOG_LOAD_INFO);
    return true;
}

bool zlBdfModel::buildMaterials()
{
    const std::vector<zlBdfElementAbstract*>& list = reader->categoryList(zlSPEC_MATERIALS);
    if (list.empty()) {
        reader->setErrorMessage(QStringLiteral("No materials are defined in the model\n"));
        return false;
    }
    sendStart();
    sendStartLine("Start reading ascii materials at ");
    for (size_t i = 0; i < list.size(); ++i) {
        sendPercent(i, list.size());
        const zlBdfElementAbstract& card = *list[i];
        // The factory answers null for a card type it has no material for, which ends the load.
        std::unique_ptr<zlFemMaterial> material = zlFemCreateMaterial(card.type());
        if (!material)
            return failStep(QStringLiteral("Undefined record in materials found\n") + card.recordText());
        if (!material->setFromCard(card))
            return failStep(card.recordText());
        // The first material of an id wins; later ones are dropped.
        if (!isNewMaterialId(material->materialId))
            continue;
        m_materialIds.insert(material->materialId);
        materials.push_back(std::move(material));
        // Runs only for a MAT1 that is kept. The local pointer has been moved from by now, so the
        // material is reached through the vector; the cast relies on the factory making a
        // zlFemMaterial1 for this card type.
        if (card.type() == zlBdfCardType::Mat1 &&
            !static_cast<zlFemMaterial1&>(*materials.back()).completeIsotropic())
            return failStep(card.recordText());
    }
    sendStop();
    return true;
}

bool zlBdfModel::buildGroups()
{
    sendStartLine("Start reading groups at ");
    sendStart();
    bool any = false;
    // The category numbers must stay contiguous and in this order, because they fix the place of
    // each group. With 2 PSOLID and 3 PSHELL cards the first PSHELL is groups[2], which cards
    // refer to as 3. Repeats are not dropped here, as that would shift the groups after them.
    for (int k = zlSPEC_PSOLID; k <= zlSPEC_PBUSH; ++k) {
        const std::vector<zlBdfElementAbstract*>& list = reader->categoryList(k);
        any = any || !list.empty();
        for (size_t i = 0; i < list.size(); ++i) {
            sendPercent(i, list.size());
            const zlBdfElementAbstract& card = *list[i];
            std::unique_ptr<zlFemGroup> group = zlFemCreateGroup(card.type());
            // The plain pointer outlives the move into the vector. It lets one test below cover
            // both an unknown type and a card that does not parse.
            zlFemGroup* filled = group.get();
            if (group)
                groups.push_back(std::move(group));
            if (!filled || !filled->setFromPropertyCard(card)) {
                sendLog(QStringLiteral("Check fields in record: ") + card.recordText() +
                            QStringLiteral("\r\n"),
                        zlLOG_LOAD_CHECK);
                return failStep(card.recordText());
            }
        }
    }
    sendStop();
    // Checked after the stop signal, since the start signal was sent before it was known whether
    // there are any groups.
    if (!any) {
        reader->setErrorMessage(QStringLiteral("No groups defined in the model\n"));
        return false;
    }
    return true;
}

bool zlBdfModel::buildElements()
{
    const std::vector<zlBdfElementAbstract*>& list = reader->categoryList(zlSPEC_ELEMENTS);
    if (list.empty()) {
        reader->setErrorMessage(QStringLiteral("No elements defined in the model\n"));
        return false;
    }
    sendStartLine("Start reading ascii elements at ");
    sendStart();
    elements.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        sendPercent(i, list.size());
        const zlBdfElementAbstract& card = *list[i];
        std::unique_ptr<zlFemElement> element = zlFemCreateElement(card.type());
        if (!element)
            return failStep(QStringLiteral("Undefined record in elements found\n") + card.recordText());
        // Ownership passes to the model before the card is parsed, so a failing element is kept as
        // the last one.
        elements.push_back(std::move(element));
        if (!elements.back()->setFromCard(card))
            return failStep(card.recordText());
    }
    sendStop();
    return true;
}

bool zlBdfModel::buildCoordSystems()
{
    const std::vector<zlBdfElementAbstract*>& list = reader->categoryList(zlSPEC_COORDS);
    // Unlike nodes, materials, groups and elements, coordinate systems are optional.
    if (list.empty())
        return true;
    sendStartLine("Start reading ascii coordinates at ");
    sendStart();
    for (size_t i = 0; i < list.size(); ++i) {
        sendPercent(i, list.size());
        const zlBdfElementAbstract& card = *list[i];
        std::unique_ptr<zlCoordSystem> system = zlCreateCoordSystem(card.type());
        if (!system)
            return failStep(QStringLiteral("Undefined record in coordinate systems found\n") +
                            card.cardText());
        if (!system->setFromCard(card))
            return failStep(card.recordText());
        // The first system with an id wins and later ones are dropped. Only the system's own id is
        // recorded; a clash with the second id of a card is left to hasDistinctSystemIds.
        if (isNewSystemId(system->systemId)) {
            m_systemIds.insert(system->systemId);
            coordSystems.push_back(std::move(system));
        }
    }
    sendStop();
    if (!hasDistinctSystemIds()) {
        reader->setErrorMessage(QStringLiteral("Coordinate systems with equal indices are detected\n"));
        return false;
    }
    return true;
}

bool zlBdfModel::buildRecords()
{
    const std::vector<zlBdfElementAbstract*>& list = reader->categoryList(zlSPEC_EXTRA);
    sendStartLine("Start reading ascii records at ");
    sendStart();
    for (size_t i = 0; i < list.size(); ++i) {
        sendPercent(i, list.size());
        const zlBdfElementAbstract& card = *list[i];
        bool ok = true;
        switch (card.type()) {
        case zlBdfCardType::RBE1:
        case zlBdfCardType::RBE2:
        case zlBdfCardType::RBE3:
            connectors.push_back(zlFemCreateConnector(card.type()));
            ok = connectors.back()->setFromCard(card);
            break;
        case zlBdfCardType::Spc1:
            ok = applySpc1(card);
            break;
        case zlBdfCardType::Spc:
            ok = applySpc(card);
            break;
        case zlBdfCardType::Mpc:
            mpcConnectors.push_back(std::make_unique<zlFemConnectorMPC>());
            ok = mpcConnectors.back()->setFromCard(card);
            break;
        // Other card types in this category build nothing and do not fail the load.
        default:
            break;
        }
        if (!ok)
            return failStep(card.recordText());
    }
    sendStop();
    return buildScalarPoints();
}

bool zlBdfModel::buildScalarPoints()
{
    const std::vector<zlBdfElementAbstract*>& list = reader->categoryList(zlSPEC_POINT);
    if (list.empty())
        return true;
    zlBdfConstraints& c = ensureConstraints();
    // Only the first card is read; the last id follows from the number of cards. A first id of 101
    // with 5 cards gives 105, while a single card gives 0.
    const int first = list.front()->intAt(0);
    if (first <= 0) {
        reader->setErrorMessage(list.front()->recordText());
        return false;
    }
    c.firstScalarPoint = first;
    c.lastScalarPoint = list.size() > 1 ? first + static_cast<int32_t>(list.size()) - 1 : 0;
    return true;
}

// Fields are counted from 0: the set id, the component, then the ids. Scalar ids go to the
// constraints, while grid components go straight into the nodes. Whatever was applied before a
// failing id stays.
bool zlBdfModel::applySpc1(const zlBdfElementAbstract& card)
{
    const int n = card.fieldCount();
    if (n < 3)
        return false;
    const QString component = card.textAt(1);
    const bool scalar = isScalarComponent(component);
    if (scalar)
        ensureConstraints();
    else if (!zlIsComponentString(component))
        return false;

    const zlBdfField* fourth = card.field(3);
    // A text in the fourth field can only be the range keyword. "10 THRU 20" fills fields 2 to 4,
    // so a range card has exactly 5 fields. The count is tested first, so that field 3 is used
    // only when the card has one.
    const bool range = n > 3 && fourth->kind == zlBdfField::KindString;
    if (range && (card.textAt(3) != QLatin1String("THRU") || n != 5 ||
                  !zlBdfRangeIsValid(card.intAt(2), card.intAt(4))))
        return false;
    if (scalar) {
        // Scalar ids are kept as read, whether or not an SPOINT names them: nothing later
        // looks them up.
        std::vector<int32_t>& ids = constraints->spc1ScalarIds;
        if (range) {
            // Both ends belong to the range: "10 THRU 12" adds 10, 11 and 12.
            for (int id = card.intAt(2), last = card.intAt(4); id <= last; ++id)
                ids.push_back(id);
            return true;
        }
        for (int k = 2; k < n; ++k) {
            if (card.intAt(k) <= 0)
                return false;
            ids.push_back(card.intAt(k));
        }
        return true;
    }

    // Grid ids as read, looked up in the GRID table: the node of a grid id is its place in the
    // table, never the id itself.
    const zlBdfIdTable& table = reader->idTable(zlSPEC_GRID);
    // Adds each digit of the component to one node, so "123" makes three calls. The index is
    // bounds-checked, as an entry that matches no node must fail the card.
    auto apply = [&](const zlBdfIdPair& entry) {
        if (entry.index < 0 || static_cast<size_t>(entry.index) >= nodes.size())
            return false;
        zlBdfNode& node = nodes[static_cast<size_t>(entry.index)];
        for (const QChar c : component)
            node.addComponent(c);
        return true;
    };

    if (range) {
        const int first = card.intAt(2), last = card.intAt(4);
        // A range may pass over ids that name no grid; those are skipped.
        auto it = std::lower_bound(table.begin(), table.end(), first,
                                   [](const zlBdfIdPair& e, int id) { return e.id < id; });
        // The search needs a table sorted by id. An id that occurs more than once is applied for
        // its first entry only: of entries 5, 5 and 7 the second is skipped.
        for (; it != table.end() && it->id <= last; ++it)
            if ((it == table.begin() || std::prev(it)->id != it->id) && !apply(*it))
                return false;
        return true;
    }
    for (int k = 2; k < n; ++k) {
        const int id = card.intAt(k);
        // Positions count from 1 and 0 means not found, so position 4 is node index 3. An id
        // listed singly must exist, whereas a range may have gaps.
        const int position = zlBdfFindIndex(id, table);
        if (position == 0 || !apply(zlBdfIdPair{id, position - 1}))
            return false;
    }
    return true;
}

bool zlBdfModel::applySpc(const zlBdfElementAbstract& card)
{
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    const int parts = card.cardText().split(blanks, Qt::SkipEmptyParts).size();
    // Exactly five words in the card text mean one triple. Any other count makes the loop look at
    // the second triple too, which may turn out blank.
    const int triples = parts == 5 ? 1 : 2;
    zlBdfConstraints& c = ensureConstraints();
    for (int t = 0; t < triples; ++t) {
        // The first triple takes fields 1 to 3 and the second fields 4 to 6.
        const int base = 1 + 3 * t;
        const int point = card.intAt(base);
        const QString component = card.textAt(base + 1);
        const float value = card.realAt(base + 2);
        if (zlBdfIsBlank(point)) {
            // A blank second triple is an all-zero entry; anything else in it is an error.
            if (t == 0 || !component.isEmpty() || !zlBdfIsBlank(value))
                return false;
            c.spcEntries.push_back(zlBdfSpcEntry{});
            return true;
        }
        if (point <= 0)
            return false;
        if (!isScalarComponent(component) && !zlIsComponentString(component))
            return false;
        // The point id is stored without a lookup in the grid table. An empty component becomes 0,
        // and "123" becomes the number 123.
        c.spcEntries.push_back({point, component.toInt(), value});
    }
    return true;
}

bool zlBdfModel::isNewMaterialId(int id) const
{
    return !m_materialIds.contains(id);
}

bool zlBdfModel::isNewSystemId(int id) const
{
    return !m_systemIds.contains(id);
}

// Maps each id to the index of the system that defines it. Own ids are already unique after
// buildCoordSystems, so a clash found here involves a second id: a card defining 1 and 2 collides
// with another system 2.
bool zlBdfModel::hasDistinctSystemIds() const
{
    // Every id a system defines: its own and, for a CORD1 with a second system, that one's.
    QHash<int, size_t> owner;
    for (size_t i = 0; i < coordSystems.size(); ++i) {
        const zlCoordSystem& s = *coordSystems[i];
        const bool second = s.pointAt(1) != nullptr && s.secondId > 0;
        // Without a second system the own id is visited twice. The owner comparison below lets
        // that pass, because both visits come from the same system.
        for (const int id : {s.systemId, second ? s.secondId : s.systemId}) {
            const auto found = owner.constFind(id);
            if (found != owner.constEnd() && found.value() != i)
                return false;
            owner.insert(id, i);
        }
    }
    return true;
}

// Call this only after sendStart, because it sends the matching stop signal. Returning false lets
// a step report and leave in one statement.
bool zlBdfModel::failStep(const QString& errorText)
{
    reader->setErrorMessage(errorText);
    sendStop();
    return false;
}

void zlBdfModel::sendStart()
{
    if (sink)
        sink->loadingStart();
}

void zlBdfModel::sendPercent(size_t index, size_t count)
{
    // The product is formed in 64 bits so that it cannot overflow for long lists. Callers pass an
    // index below the count, so the count is not 0 and the result stays under 100: index 1 of 3
    // gives 33.
    if (sink)
        sink->loadingSet(static_cast<int>(100 * static_cast<uint64_t>(index) / static_cast<uint64_t>(count)));
}

void zlBdfModel::sendStop()
{
    if (sink)
        sink->loadingStop();
}

void zlBdfModel::sendLog(const QString& text, int kind)
{
    if (sink)
        sink->addLogString(text, static_cast<zlLogType>(kind));
}

void zlBdfModel::sendStartLine(const char* text)
{
    if (sink)
        sink->addLogString(QString::fromLatin1(text) + timeStamp(), zlLOG_LOAD_START);
}

// Creates the constraints on first use, so a null pointer tells that no record needed them. The
// reference holds until clear.
zlBdfConstraints& zlBdfModel::ensureConstraints()
{
    if (!constraints)
        constraints = std::make_unique<zlBdfConstraints>();
    return *constraints;
}
