// The bulk-data text reader: one pass over a file's bytes with a single look-ahead line, and
// the two record reports.
#include "fem/bdf_reader.h"

#include "fem/bdf_load_sink.h"
#include "foundation/file_bytes.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/shown_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace
{

// Longest line of a record, not counting trailing white space; longer lines fail the read
// unless they carry the two characters "\n".
constexpr int kMaxLineLength = 80;
// A line is read in pieces of at most this many characters (comment lines whole).
constexpr int kLineLimit = 512;
constexpr int kNameWidth = 8;
constexpr int kDataWidth = 64;
constexpr int kFieldsEnd = kNameWidth + kDataWidth;
constexpr int kIncludeMaxLength = 72;

const char* const kPropertyNames[zlBdfPropertyCategories] = {"PSOLID", "PSHELL", "PROD", "PBAR",
                                                             "PBEAM",  "PFAST",  "PBUSH"};

inline bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A stretch of the text being read.
struct View {
    const char* p = nullptr;
    int n = 0;

    View() = default;
    View(const char* text, int length) : p(text), n(length) {}
    View mid(int from, int count) const
    {
        from = std::min(std::max(from, 0), n);
        return View(p + from, std::max(0, std::min(count, n - from)));
    }
    View trimmed() const
    {
        int b = 0, e = n;
        while (b < e && isWhite(p[b]))
            ++b;
        while (e > b && isWhite(p[e - 1]))
            --e;
        return View(p + b, e - b);
    }
    bool equals(const View& other) const { return n == other.n && std::memcmp(p, other.p, n) == 0; }
    bool equals(char c) const { return n == 1 && p[0] == c; }
    bool contains(char a, char b) const
    {
        for (int i = 0; i + 1 < n; ++i)
            if (p[i] == a && p[i + 1] == b)
                return true;
        return false;
    }
    QString toString() const { return QString::fromLatin1(p, n); }
};

// Trailing white space carries no data and does not count towards the line limit.
bool isTooLong(const View& line)
{
    if (line.n <= kMaxLineLength || line.contains('\\', 'n'))
        return false;
    int e = line.n;
    while (e > 0 && isWhite(line.p[e - 1]))
        --e;
    return e > kMaxLineLength;
}

// Appends the columns from..from+width-1 of a line, padded with blanks.
template <class Bytes> void appendColumns(Bytes& out, const View& line, int from, int width)
{
    const View part = line.mid(from, width);
    out.append(part.p, part.n);
    if (part.n < width)
        out.append(width - part.n, ' ');
}

// Latin-1 bytes into a reused string: no allocation while the string is not shared and has
// room, so the field texts of a record cost no allocation of their own.
void assignLatin1(QString& out, const View& text)
{
    out.resize(text.n);
    QChar* d = out.data();
    for (int i = 0; i < text.n; ++i)
        d[i] = QLatin1Char(text.p[i]);
}

View viewOf(const std::string& text)
{
    return View(text.data(), static_cast<int>(text.size()));
}

// The continuation field of a line: everything from column 73 on.
View continuationField(const View& line)
{
    return line.mid(kFieldsEnd, line.n);
}

} // namespace

struct zlBdfReader::Line {
    const char* p = nullptr;
    int n = 0;
    operator View() const { return View(p, n); }
};

// Hands out the lines of a text, with one pending look-ahead line.
class zlBdfReader::LineSource
{
  public:
    LineSource(const char* begin, const char* end) : m_cur(begin), m_end(end) {}

    bool exhausted() const { return m_cur >= m_end; }
    bool hasLine() const { return m_hasPending || !exhausted(); }
    void setPending(const Line& line)
    {
        m_pending = line;
        m_hasPending = true;
    }
    // The pending line, or else the next line of the text; false when there is none.
    bool take(Line& line)
    {
        if (m_hasPending) {
            m_hasPending = false;
            line = m_pending;
            return true;
        }
        return next(line);
    }
    void dropPending() { m_hasPending = false; }

    // The next line of the text: up to a line feed or CR LF, which are not part of it, and at
    // most kLineLimit characters. A comment line is taken whole.
    bool next(Line& line)
    {
        if (m_cur >= m_end)
            return false;
        const size_t avail = static_cast<size_t>(m_end - m_cur);
        const bool comment = *m_cur == '$';
        // A line of kLineLimit characters may still be followed by its CR LF.
        const size_t reach = comment ? avail : std::min(avail, static_cast<size_t>(kLineLimit + 2));
        const char* lf = static_cast<const char*>(std::memchr(m_cur, '\n', reach));
        if (lf) {
            const char* e = lf;
            if (e > m_cur && e[-1] == '\r')
                --e;
            if (comment || e - m_cur <= kLineLimit) {
                line.p = m_cur;
                line.n = static_cast<int>(e - m_cur);
                m_cur = lf + 1;
                return true;
            }
        }
        line.p = m_cur;
        line.n = static_cast<int>(comment ? avail : std::min(avail, static_cast<size_t>(kLineLimit)));
        m_cur += line.n;
        return true;
    }

  private:
    const char* m_cur;
    const char* m_end;
    Line m_pending;
    bool m_hasPending = false;
};

zlBdfReader::zlBdfReader() = default;

zlBdfReader::~zlBdfReader()
{
    clear();
}

void zlBdfReader::clear()
{
    m_records.clear();
    for (zlBdfIdTable& table : m_idTables)
        zlBdfIdTable().swap(table);
    m_fileCounts.clear();
    m_fileGroups.clear();
    for (auto& list : m_categories)
        list.clear();
    m_partComments.clear();
    m_files.clear();
    m_fileKeys.clear();
    m_repeatedIncludes.clear();
    m_errorText.clear();
    m_unrecognizedText.clear();
    m_currentFile = 0;
}

QString zlBdfReader::fileKey(const QString& name)
{
    const QString clean = QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() ? clean : canonical;
}

void zlBdfReader::addFile(const QString& name)
{
    if (!name.isEmpty())
        m_fileKeys.insert(fileKey(name));
    m_files.append(name);
}

QString zlBdfReader::nextFile()
{
    ++m_currentFile;
    return fileName(m_currentFile);
}

QString zlBdfReader::fileName(int position) const
{
    return position >= 0 && position < m_files.size() ? m_files.at(position) : QString();
}

bool zlBdfReader::read(const QByteArray& text)
{
    if (text.isEmpty()) {
        m_errorText = QStringLiteral("Empty file");
        return false;
    }
    if (m_sink)
        m_sink->loadingStart();
    m_counts.fill(0);
    // Room for a record per 64 bytes of text, so that the list is not copied as it grows; pages
    // of the room that no record takes are never touched.
    m_records.reserve(m_records.size() + static_cast<size_t>(text.size()) / 64);
    LineSource source(text.constData(), text.constData() + text.size());
    const bool ok = readText(source, text.size());
    if (m_sink)
        m_sink->loadingStop();
    m_fileCounts.push_back(m_counts);
    return ok;
}

bool zlBdfReader::readText(LineSource& source, int textLength)
{
    int64_t handled = 0;
    int previous = 0;
    while (source.hasLine()) {
        handled += previous;
        if (m_sink)
            m_sink->loadingSet(
                static_cast<int>(static_cast<float>(handled) / static_cast<float>(textLength) * 100.0f));
        Line line;
        source.take(line);
        previous = line.n;
        const View view = line;

        // Comments are ignored whatever they hold; "$PART" lines declare parts.
        if (line.n > 0 && line.p[0] == '$') {
            readPartComment(line);
            continue;
        }
        if (view.mid(0, kNameWidth).trimmed().contains(' ', '*')) {
            zlProgramLog().writeLine(view.toString());
            m_errorText.clear();
            return false;
        }
        if (isTooLong(view)) {
            zlProgramLog().writeLine(view.toString());
            m_errorText = view.toString();
            return false;
        }
        if (view.trimmed().n < 3)
            continue;
        if (line.n >= 7 && std::memcmp(line.p, "INCLUDE", 7) == 0) {
            if (!readInclude(line, source)) {
                m_errorText = view.toString();
                addUnrecognized(m_errorText);
                return false;
            }
            continue;
        }
        if (!assembleRecord(line, source)) {
            m_errorText = viewOf(m_record).toString().trimmed();
            return false;
        }
        int width = 8;
        if (!splitFields(width)) {
            m_errorText = viewOf(m_record).toString();
            addUnrecognized(m_errorText);
            return false;
        }
        if (!addCard(width))
            return false;
    }
    return true;
}

bool zlBdfReader::assembleRecord(const Line& first, LineSource& source)
{
    const View head = first;
    const bool large = std::memchr(head.p, '*', std::min(head.n, kNameWidth)) != nullptr;
    m_record.clear();
    appendColumns(m_record, head, 0, kFieldsEnd);
    View expected = continuationField(head).trimmed();
    Line next;
    while (source.next(next)) {
        source.setPending(next);
        const View line = next;
        // A comment ends the record and is then read as a line of its own.
        if (line.n > 0 && line.p[0] == '$')
            break;
        if (isTooLong(line)) {
            if (m_sink)
                m_sink->addLogString(QStringLiteral("Incorrect line in BDF file \r\n"), zlLOG_LOAD_INFO);
            zlProgramLog().writeLine(line.toString());
            return false;
        }
        if (line.trimmed().n == 0)
            break;
        const View name = line.mid(0, kNameWidth).trimmed();
        const View data = line.mid(kNameWidth, kDataWidth);
        const View dataTrimmed = data.trimmed();
        if (dataTrimmed.n > 0 && dataTrimmed.p[0] == '*') {
            QByteArray text("\r\nLong record: ");
            appendColumns(text, line, 0, kNameWidth);
            text.append(' ');
            appendColumns(text, line, kNameWidth, kDataWidth);
            text.append("\r\n");
            zlProgramLog().writeLine(QString::fromLatin1(text));
            return false;
        }
        const bool continues =
            name.equals(expected) || (large && name.equals('*')) || (!large && name.equals('+'));
        if (!continues)
            break;
        appendColumns(m_record, line, kNameWidth, kDataWidth);
        expected = continuationField(line).trimmed();
        source.dropPending();
    }
    const View whole = viewOf(m_record).trimmed();
    m_record.erase(static_cast<size_t>(whole.p + whole.n - m_record.data()));
    m_record.erase(0, static_cast<size_t>(whole.p - m_record.data()));
    return true;
}

bool zlBdfReader::splitFields(int& width)
{
    const View record = viewOf(m_record).trimmed();
    if (record.n == 0)
        return false;
    width = 8;
    View name;
    if (record.p[0] == '*') {
        width = 16;
    } else {
        const View head = record.mid(0, kNameWidth);
        const char* star = static_cast<const char*>(std::memchr(head.p, '*', head.n));
        if (star) {
            const int k = static_cast<int>(star - record.p);
            for (int i = 0; i < k; ++i)
                if (isWhite(record.p[i]))
                    return false;
            for (int i = k + 1; i < kNameWidth; ++i)
                if (i >= record.n || !isWhite(record.p[i]))
                    return false;
            name = record.mid(0, k);
            width = 16;
        } else {
            name = head.trimmed();
        }
    }
    // Sized first and written member by member: a text built on the stack and copied whole
    // into the list stalls on every field.
    const int fields = record.n > kNameWidth ? (record.n - kNameWidth + width - 1) / width : 0;
    m_texts.resize(static_cast<size_t>(fields) + 1);
    zlBdfByteText* out = m_texts.data();
    out[0].p = name.p;
    out[0].n = name.n;
    for (int i = 1, pos = kNameWidth; pos < record.n; ++i, pos += width) {
        const View text = record.mid(pos, width).trimmed();
        out[i].p = text.p;
        out[i].n = text.n;
    }
    return true;
}

const QStringList& zlBdfReader::textStrings()
{
    // The list keeps its strings from record to record and each string its block, so a field
    // text costs neither an allocation nor a reference count; strings a shorter record does
    // not need wait in the pool.
    const int wanted = static_cast<int>(m_texts.size());
    QStringList& texts = m_textStrings;
    while (texts.size() > wanted) {
        m_textPool.emplace_back();
        m_textPool.back().swap(texts.last());
        texts.removeLast();
    }
    while (texts.size() < wanted) {
        texts.append(QString());
        if (m_textPool.empty()) {
            // Reserved, so that an empty field keeps the block for the next record.
            texts.last().reserve(16);
        } else {
            texts.last().swap(m_textPool.back());
            m_textPool.pop_back();
        }
    }
    for (int i = 0; i < wanted; ++i)
        assignLatin1(texts[i], View(m_texts[i].p, m_texts[i].n));
    return texts;
}

bool zlBdfReader::addCard(int width)
{
    const zlBdfCardLayout* row = zlBdfFindLayout(m_texts[0].p, m_texts[0].n);
    if (!row) {
        addUnrecognized(viewOf(m_record).toString());
        return true;
    }
    // The record text of a card of the generic parse goes into the block of its fields.
    const int room =
        zlBdfHasGenericParse(row->type)
            ? zlBdfElementAbstract::recordTextRoom(m_texts.data(), static_cast<int>(m_texts.size()))
            : 0;
    std::unique_ptr<zlBdfElementAbstract> card(row->create(room));
    const bool parsed = zlBdfHasGenericParse(row->type) && !m_fieldsAsStrings
                            ? card->parseFieldBytes(m_texts.data(), static_cast<int>(m_texts.size()))
                            : card->parseFields(textStrings());
    card->setFieldWidth(width);
    const int category = static_cast<int>(card->type()) - static_cast<int>(zlBdfCardType::PSolid);
    if (category >= 0 && category < zlBdfPropertyCategories)
        ++m_counts[category];
    m_records.push_back(std::move(card));
    if (!parsed) {
        m_errorText = viewOf(m_record).toString();
        addUnrecognized(m_errorText);
        return false;
    }
    return true;
}

void zlBdfReader::addUnrecognized(const QString& text)
{
    m_unrecognizedText += text;
    m_unrecognizedText += QLatin1String("\r\n");
}

bool zlBdfReader::readInclude(const Line& line, LineSource& source)
{
    const View view = line;
    if (view.n > kIncludeMaxLength)
        return false;
    const View first = view.mid(kNameWidth, view.n).trimmed();
    if (first.n == 0 || first.p[0] != '\'')
        return false;
    QByteArray name(first.p, first.n);
    Line next;
    while (!name.endsWith('\'') && source.next(next)) {
        if (next.n > kIncludeMaxLength)
            return false;
        const View piece = View(next).trimmed();
        name.append(piece.p, piece.n);
    }
    if (!name.endsWith('\''))
        return false;
    QString file = QString::fromLatin1(name.size() >= 2 ? name.mid(1, name.size() - 2) : QByteArray());
    // An empty name stays empty: the model ends its reading there.
    if (!file.isEmpty() && !file.contains(QLatin1Char('/'))) {
        const QString current = fileName(m_currentFile);
        file.prepend(current.left(current.lastIndexOf(QLatin1Char('/')) + 1));
    }
    // A file already listed (a file including itself, or a cycle) is read only once.
    if (!file.isEmpty()) {
        const QString key = fileKey(file);
        if (m_fileKeys.contains(key)) {
            if (!m_repeatedIncludes.contains(key)) {
                m_repeatedIncludes.insert(key);
                zlProgramLog().writeLine(
                    QStringLiteral("INCLUDE of a file already listed, not read again: ") +
                    zlQuotedName(file));
            }
            return true;
        }
        m_fileKeys.insert(key);
    }
    m_files.append(file);
    return true;
}

void zlBdfReader::readPartComment(const Line& line)
{
    QList<QByteArray> pieces;
    const View view = line;
    for (int i = 0; i < view.n;) {
        while (i < view.n && (view.p[i] == ' ' || view.p[i] == '\t'))
            ++i;
        const int start = i;
        while (i < view.n && view.p[i] != ' ' && view.p[i] != '\t')
            ++i;
        if (i > start)
            pieces.append(QByteArray(view.p + start, i - start));
    }
    if (pieces.size() <= 3 || pieces.at(0) != "$PART")
        return;
    int category = -1;
    for (int k = 0; k < zlBdfPropertyCategories && category < 0; ++k)
        if (pieces.at(2) == kPropertyNames[k])
            category = k;
    if (category < 0)
        return;
    const int partId = pieces.at(1).toInt(nullptr, 10);
    auto part = std::find_if(m_partComments.begin(), m_partComments.end(),
                             [partId](const zlBdfPartComment& p) { return p.partId == partId; });
    if (part == m_partComments.end()) {
        m_partComments.emplace_back();
        m_partComments.back().partId = partId;
        part = m_partComments.end() - 1;
    }
    for (int i = 3; i < pieces.size(); ++i)
        part->properties[category].push_back(pieces.at(i).toInt(nullptr, 10));
}

void zlBdfReader::writeRecognized(const QString& fileName) const
{
    // A trace made again at every read: whole when it is there, but not waited for on the disk.
    zlWholeFileWriter file(zlOwnPath(fileName), zlWRITE_UNSYNCED);
    QByteArray text("Data from the finite element classes recognized during reading the input *.bdf "
                    "file. Used on the verifying stage to trace the correcteness or reading procedure "
                    "and the procedures of indexes renumbering\r\n\r\n");
    // Written in pieces: a large deck's text would otherwise be held whole.
    constexpr int kPieceLength = 1 << 20;
    text.reserve(kPieceLength + 4096);
    for (const auto& list : m_categories)
        for (const zlBdfElementAbstract* card : list) {
            card->appendCardText(text);
            text.append("\r\n", 2);
            if (text.size() >= kPieceLength) {
                file.write(text);
                text.resize(0);
            }
        }
    // A trace that cannot be written is noted with the run's write failures; the read goes on.
    if (file.write(text))
        file.commit();
}

void zlBdfReader::reportUnrecognized(const QString&) const
{
    if (m_sink)
        m_sink->addLogString(
            QStringLiteral("Records from the the input *.bdf file, which haven't been recognized "
                           "during file reading are written to zelt.log file. Information is used "
                           "on the verifying stage to trace the correcteness of reading "
                           "procedure\r\n"),
            zlLOG_LOAD_INFO);
    zlProgramLog().writeLine(m_unrecognizedText);
}
