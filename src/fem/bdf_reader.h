// Reader of Nastran bulk-data text in fixed small and large fields: continuation lines, "$PART"
// comments, INCLUDE lines and the dispatch of records to card objects, with the record reports.
#pragma once

#include "fem/bdf_card.h"
#include "fem/bdf_values.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <string>
#include <vector>

class zlBdfLoadSink;

// Record categories: they index the category lists and the id tables.
enum zlBdfRecordCategory {
    zlSPEC_PSOLID = 0,
    zlSPEC_PSHELL,
    zlSPEC_PROD,
    zlSPEC_PBAR,
    zlSPEC_PBEAM,
    zlSPEC_PFAST,
    zlSPEC_PBUSH,
    zlSPEC_GRID,
    zlSPEC_POINT,
    zlSPEC_MATERIALS,
    zlSPEC_ELEMENTS,
    zlSPEC_COORDS,
    zlSPEC_EXTRA,
    zlSPEC_NUM_RECORDS
};

// The seven property categories zlSPEC_PSOLID..zlSPEC_PBUSH.
constexpr int zlBdfPropertyCategories = 7;
// Categories that have an id table: zlSPEC_PSOLID..zlSPEC_ELEMENTS.
constexpr int zlBdfIdTableCount = 11;

// A part declared by "$PART" comment lines: its property ids (later positions) per category.
struct zlBdfPartComment {
    int32_t partId = 0;
    std::array<std::vector<int32_t>, zlBdfPropertyCategories> properties;
};

// The property records one file contributed: positions and the matching ids as read.
struct zlBdfFileGroup {
    std::vector<int32_t> positions;
    std::vector<int32_t> ids;
};

using zlBdfPropertyCounts = std::array<int32_t, zlBdfPropertyCategories>;

class zlBdfReader
{
  public:
    zlBdfReader();
    ~zlBdfReader();
    zlBdfReader(const zlBdfReader&) = delete;
    zlBdfReader& operator=(const zlBdfReader&) = delete;

    // Deletes every card and empties every list, table and text; the current file goes back to 0.
    void clear();

    // Where progress and log texts go; null (the default) sends nothing.
    void setSink(zlBdfLoadSink* sink) { m_sink = sink; }
    zlBdfLoadSink* sink() const { return m_sink; }

    // Appends a file to the file list; the owner adds the main file before the first read.
    void addFile(const QString& name);
    // Reads one file's text (8-bit, LF or CR LF line ends). False on the first failure, whose
    // reason is the error text; the cards read before it stay.
    bool read(const QByteArray& text);
    // Advances to the next file of the list; the empty text past its end.
    QString nextFile();
    QString fileName(int position) const;
    int fileCount() const { return m_files.size(); }
    int currentFile() const { return m_currentFile; }

    const QString& errorMessage() const { return m_errorText; }
    void setErrorMessage(const QString& text) { m_errorText = text; }
    // Every record that was not recognised, each followed by CR LF.
    const QString& unrecognizedText() const { return m_unrecognizedText; }

    const std::vector<std::unique_ptr<zlBdfElementAbstract>>& records() const { return m_records; }
    const std::vector<zlBdfPartComment>& partComments() const { return m_partComments; }
    // Per file read, in reading order: the number of records of each property category.
    const std::vector<zlBdfPropertyCounts>& fileCounts() const { return m_fileCounts; }
    const std::vector<zlBdfFileGroup>& fileGroups() const { return m_fileGroups; }
    const std::vector<zlBdfElementAbstract*>& categoryList(int category) const
    {
        return m_categories[category];
    }
    const zlBdfIdTable& idTable(int category) const { return m_idTables[category]; }

    // After the last file: lists the records by category, expands SPOINT cards, merges equal
    // materials (and equal properties of one "$PART" part), replaces the ids of properties,
    // grids, scalar points, materials and elements and every reference to them by 1-based
    // positions, and carries local grid positions into the basic system. False only for an
    // SPOINT range that cannot be expanded (its record text is the error text).
    bool renumber();
    // The records of each property category that each file contributed; false for a single
    // file and at the first file without property records.
    bool buildPartGroups();

    // Writes every card of the category lists in fixed field format to the file (truncated);
    // nothing when it cannot be opened.
    void writeRecognized(const QString& fileName) const;
    // Sends the header of the unrecognised records to the sink and the unrecognised text to the
    // program log. The name is not used: the records go to the program log.
    void reportUnrecognized(const QString& fileName) const;

  protected:
    // Steps of renumber. classify fills the category lists and id tables (false for a bad
    // SPOINT range); toBasicCoordinates answers the number of grids converted, or -1 (a CORD1
    // grid missing), -2 (a CORD1 grid in a local system), -3 (a CORD2 on a reference system),
    // -4 (no such system) at the grid where it stopped.
    bool classify();
    void renumberProperties();
    void renumberElements();
    void renumberPartComments();
    int toBasicCoordinates();

    std::vector<zlBdfPropertyCounts> m_fileCounts;
    std::vector<zlBdfFileGroup> m_fileGroups;
    QString m_unrecognizedText;
    QString m_errorText;
    QStringList m_files;
    int m_currentFile = 0;
    std::vector<std::unique_ptr<zlBdfElementAbstract>> m_records;
    std::array<zlBdfIdTable, zlBdfIdTableCount> m_idTables;
    std::array<std::vector<zlBdfElementAbstract*>, zlSPEC_NUM_RECORDS> m_categories;
    std::vector<zlBdfPartComment> m_partComments;
    // Every card reads its fields from strings, the route of the list cards, instead of from
    // the record's bytes where its class takes the generic parse; both give the same cards.
    bool m_fieldsAsStrings = false;

  private:
    class LineSource;
    struct Line;

    bool readText(LineSource& source, int textLength);
    // Joins a record's first line with its continuation lines into m_record; the line that
    // ends the record is left in the source as look-ahead.
    bool assembleRecord(const Line& first, LineSource& source);
    // Cuts m_record into the card name and field texts (m_texts); width 8 or 16.
    bool splitFields(int& width);
    bool readInclude(const Line& line, LineSource& source);
    void readPartComment(const Line& line);
    // Creates, fills and keeps the card of a known name; an unknown name is reported. False
    // when the card's fields do not take the record.
    bool addCard(int width);
    // m_texts as strings, for the cards that read their fields from strings.
    const QStringList& textStrings();
    void addUnrecognized(const QString& text);
    // The identity of a listed file, for telling a repeated INCLUDE.
    static QString fileKey(const QString& name);

    zlBdfLoadSink* m_sink = nullptr;
    // The record being assembled; kept between records so that its buffer is reused.
    std::string m_record;
    // The card name and field texts of the record, in m_record.
    std::vector<zlBdfByteText> m_texts;
    // The same as strings; field text strings that the current record does not use are kept
    // with their blocks.
    QStringList m_textStrings;
    std::vector<QString> m_textPool;
    QSet<QString> m_fileKeys;
    QSet<QString> m_repeatedIncludes;
    zlBdfPropertyCounts m_counts{};
};
