// The program's state folder is made only when something must wait in it: an open of a project in
// a folder its user may not write, which finds no stopped save, leaves none behind.
#include "foundation/journal_place.h"
#include "foundation/journal_recovery.h"
#include "foundation/writer_files.h"
#include "other_user.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>
#include <string>

namespace
{

// The data folder (XDG_DATA_HOME) the user opens his project with.
enum DataFolder {
    DATA_MISSING, // none yet, in a folder he may write
    DATA_EMPTY,   // his own, empty
    DATA_OTHERS,  // another user's, which he may not enter
};

// One case of the test: what is the text shown in messages, while name becomes part of the test's
// name and so may hold only letters, digits and underscores.
struct zlStateFolderRow {
    const char* what;
    const char* name;
    DataFolder data;
    bool hasPlace; // a journal of the project would have a place: the state folder could be made
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the row type;
// otherwise the row would be printed as raw bytes.
void PrintTo(const zlStateFolderRow& row, std::ostream* out)
{
    *out << row.what;
}

const zlStateFolderRow kStateFolderRows[] = {
    {"no data folder yet", "NoDataFolder", DATA_MISSING, true},
    {"an empty data folder of the user's", "EmptyDataFolder", DATA_EMPTY, true},
    {"a data folder of another user's", "DataFolderOfAnother", DATA_OTHERS, false},
};

// Each row runs with a fresh temporary folder, which is removed with the fixture.
class StateFolder : public ::testing::TestWithParam<zlStateFolderRow>
{
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QTemporaryDir dir;
};

} // namespace

// Sets up the folders, opens the project as the saver, and then looks from outside at what the
// open left in the data folder.
TEST_P(StateFolder, IsNotMadeByAnOpenThatFindsNoStoppedSave)
{
    const zlStateFolderRow& row = GetParam();
    const QString folder = dir.filePath("locked");
    const QString project = folder + "/p.zlt";
    const QString data = dir.filePath("data");
    ASSERT_TRUE(QDir().mkpath(folder));
    zlWriteFileBytes(project, "the project");
    ASSERT_TRUE(zlSetAttributes(project, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0664));
    // Mode 0755 lets the saver enter the folder and read the project but not create a file beside
    // it.
    ASSERT_TRUE(zlSetAttributes(folder, zlTEST_OWNER, zlTEST_OWNER, 0755));
    // QTemporaryDir makes its folder private to its creator; the saver must enter it and create
    // the result file there.
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0777));
    if (row.data != DATA_MISSING) {
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(
            zlSetAttributes(data, row.data == DATA_EMPTY ? zlTEST_SAVER : zlTEST_OWNER, zlTEST_OWNER, 0700));
    }
    const QString resultFile = dir.filePath("result");
    const int status = zlAsSaver([&]() {
        // Must come before the calls below, which are to work with this data folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        QString reason;
        QString notice;
        const bool opened = zlRecoverInterruptedSave(nullptr, project, &reason, &notice);
        const zlJournalPlace place = zlJournalPlaceOf(nullptr, project);
        // Asking for the place and for the folder's path comes under the same rule as the open:
        // the checks at the end allow none of the three calls to make a folder.
        const QString root = zlWriterStateFolder(false);
        // Four lines carry the results out: opened, place under the state folder, no place but a
        // reason, and the messages. Booleans are written as 1 or 0.
        zlWriteFileBytes(resultFile, QStringLiteral("%1\n%2\n%3\n%4")
                                         .arg(opened)
                                         .arg(place.fileName.startsWith(root + '/') &&
                                              place.fileName.endsWith(QStringLiteral("/journal")))
                                         .arg(place.fileName.isEmpty() && !place.whyNowhere.isEmpty())
                                         .arg(reason + notice)
                                         .toUtf8());
        return 0;
    });
    // Has to precede the status check, or a run without the needed rights would fail instead of
    // being skipped.
    if (status == zlNoOtherUser)
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root)";
    ASSERT_EQ(status, 0);
    const QStringList result = QString::fromUtf8(zlReadFileBytes(resultFile)).split('\n');
    // split keeps empty parts, so an empty message still gives a fourth line.
    ASSERT_EQ(result.size(), 4);
    EXPECT_EQ(result.at(0), QStringLiteral("1")) << "the open was refused: " << qPrintable(result.at(3));
    EXPECT_EQ(result.at(3), QString()) << "the user was told of a stopped save there is none of";
    EXPECT_EQ(result.at(1), QString(row.hasPlace ? "1" : "0")) << "where the journal would go";
    EXPECT_EQ(result.at(2), QString(row.hasPlace ? "0" : "1")) << "why the journal has no place";
    switch (row.data) {
    case DATA_MISSING:
        EXPECT_FALSE(QFileInfo::exists(data)) << "the open made the data folder";
        break;
    case DATA_EMPTY:
    case DATA_OTHERS:
        // Hidden entries are listed too, so a folder whose name starts with a dot would also be
        // noticed.
        EXPECT_TRUE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << "the open made a folder in the data folder: "
            << qPrintable(
                   QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' '));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StateFolder, ::testing::ValuesIn(kStateFolderRows),
                         [](const ::testing::TestParamInfo<zlStateFolderRow>& info) {
                             return std::string(info.param.name);
                         });
