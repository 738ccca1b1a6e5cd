// The fields of a text input read as numbers, checked: a number is finite and within the range of
// its type and of its field, and a record ends inside the text, or the read is refused with the
// file, the line and the field in words.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <climits>

// One line of a text: its bytes [start, start + length) without the line end, its number from 1.
struct zlTextLine {
    int start = 0;
    int length = 0;
    qint64 number = 0;
};

// What a reader's format shows of the fields of a text's last line (see zlTextFields::endsWhole).
enum class zlLastLine {
    complete,  // every field the format counts for it was read (a matrix's order, a point's fields)
    missing,   // a field or a count the format asks for is not there
    notCounted // the format counts nothing on it (a key and its value)
};

// What stands where a format reads a number or passes over a word (see zlTextFields::toFloatOrWord).
enum class zlFieldRead { number, word, refused };

// A reader holds one for the text it took from a file: every number it reads goes through it, and
// the first refusal is kept with its words. The conversions answer false when they refuse (the
// value is then 0), and their answer must be used.
class zlTextFields
{
  public:
    // fileName names the file in the words, quoted (zlQuotedName); text is the file's text from its
    // first byte (the positions given to the calls below point into it). The text is shared, not
    // copied.
    zlTextFields(const QString& fileName, const QByteArray& text);

    // The token [token, token + length) of the text read as a base-10 integer within [low, high],
    // as a float, as a double. Refused: no token, a token that is no number of the kind ("3.5" or
    // "abc" for an integer), one that is not finite ("nan", "inf"), one beyond the range of its
    // type ("1e999", "1e39" for a float, "2147483648" for an integer) or outside [low, high].
    // A number too small for its type (1e-50 for a float) reads as the nearest value it has.
    [[nodiscard]] bool toInt(const char* token, int length, const char* field, int& value, int low = INT_MIN,
                             int high = INT_MAX);
    [[nodiscard]] bool toFloat(const char* token, int length, const char* field, float& value);
    [[nodiscard]] bool toDouble(const char* token, int length, const char* field, double& value);

    // The same for a piece the reader cut out of the given line itself (Latin-1 text).
    [[nodiscard]] bool toInt(const QString& piece, qint64 line, const char* field, int& value,
                             int low = INT_MIN, int high = INT_MAX);
    [[nodiscard]] bool toFloat(const QString& piece, qint64 line, const char* field, float& value);
    [[nodiscard]] bool toDouble(const QString& piece, qint64 line, const char* field, double& value);
    // A float of a format that reads a word as 0 (a force file, a solver listing): a piece that is
    // no number reads 0 and is taken; one the conversion takes for a value that is not finite
    // ("nan", "inf", "1e999") is refused as toFloat refuses it.
    [[nodiscard]] bool toFloatOrZero(const QString& piece, qint64 line, const char* field, float& value);
    [[nodiscard]] bool toDoubleOrZero(const QString& piece, qint64 line, const char* field, double& value);
    // A float of a format that passes over words where a number may stand (a label, a header): a
    // piece that does not start as a number does (a digit after a sign or a point) and that the
    // conversion does not take is a word (value 0: "x", "alpha", "#"); any other piece is read as
    // toFloat reads it, refused when it is no number ("3x", "1.5D-3", a byte-order mark before a
    // number, a number cut to "1e") or not finite ("nan", "inf").
    [[nodiscard]] zlFieldRead toFloatOrWord(const QString& piece, qint64 line, const char* field,
                                            float& value);

    // Refuses the text for what the words say ("the file ends inside the quadrangle 7"), at the
    // line of the position in the text or at the given line; always false.
    bool refuseAt(const char* position, const QString& words);
    bool refuseLine(qint64 line, const QString& words);
    // Refuses the file as a whole ("it is empty"); always false.
    bool refuseFile(const QString& words);
    // The one rule for a last line without its line end (CR LF, LF or CR), as files written by
    // hand or by other programs often end: it is whole where the reader's format shows its fields
    // complete (every field its format counts for it was read); where the format counts none, or
    // shows one missing, the file ends inside it: false, refused. An empty text, or one that ends
    // with a line end, ends whole.
    [[nodiscard]] bool endsWhole(zlLastLine last);

    // The lines of the text, cut at CR LF, LF and CR; empty ones left out when asked.
    QVector<zlTextLine> lines(bool skipEmpty) const;
    // The number of the line that holds the position, from 1 (CR LF, LF and CR end a line).
    qint64 lineAt(const char* position) const;

    const QString& fileName() const { return m_fileName; }
    // The first byte of the text, to which the positions handed to the calls above belong.
    const char* textStart() const { return m_text.constData(); }
    bool refused() const { return !m_why.isEmpty(); }
    // The first refusal in words, e.g. `line 5 of "F", field X: "nan" is not a finite number`;
    // empty while nothing was refused.
    const QString& why() const { return m_why; }
    // Registers the refusal as the reader's failure (the file's name and why(), through
    // zlSetErrorFileName and zlSetErrorReason) and answers the failure value given.
    template <typename T> T registered(T failure) const
    {
        registerRefusal();
        return failure;
    }

  private:
    void registerRefusal() const;
    bool refuseField(qint64 line, const char* field, const QString& words);
    // The conversions of the token [token, token + length); a refusal names the line of position
    // in the text, or the given line when position is null. The line is counted only then.
    bool wholeOf(const char* token, int length, const char* position, qint64 line, const char* field,
                 int& value, int low, int high);
    // A float (single) or a double, refused as the conversions above say.
    bool realOf(const char* token, int length, const char* position, qint64 line, const char* field,
                bool single, double& value);

    QString m_fileName;
    QByteArray m_text;
    QString m_why;
    // Where lineAt counted to, and the line there.
    mutable qint64 m_countedTo = 0;
    mutable qint64 m_countedLines = 1;
};
