// The readers of the initial-gap files a user chooses (best-fit patterns, measurements and the
// listings they are made from, best-fit gap files, gap stencils) take only a regular file within
// the size bound: a pipe put at the name is never waited on, a larger text never read, and each
// says it could not open the file.
#include "best_fit_test_scene.h"
#include "foundation/outside_path.h"
#include "odd_inputs.h"
#include "test_files.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <unistd.h>

namespace
{

struct ReaderRow {
    const char* what;
    // Reads the file with the scene set up as the reader needs it; the reader's status.
    std::function<int(zlBestFitTestScene&, const zlFileTarget&)> read;
};

const ReaderRow kReaders[] = {
    {"a best-fit pattern",
     [](zlBestFitTestScene& t, const zlFileTarget& file) { return t.scene.readBestFitPattern(file); }},
    {"best-fit measurements",
     [](zlBestFitTestScene& t, const zlFileTarget& file) { return t.scene.readBestFitMeasurements(file); }},
    {"the listing measurements are made from",
     [](zlBestFitTestScene& t, const zlFileTarget& file) {
         t.scene.numStencilNodes = 2;
         t.scene.bestFitPoints.resize(4);
         const QString out = t.path(QStringLiteral("out.bfm"));
         const int status =
             t.scene.convertBestFitMeasurements(file, zlOutsidePath(out), QString(), QString());
         EXPECT_FALSE(QFile::exists(out));
         return status;
     }},
    {"a best-fit gap file",
     [](zlBestFitTestScene& t, const zlFileTarget& file) { return t.scene.readBestFitGapFile(file); }},
    {"the gap values of a best-fit gap file",
     [](zlBestFitTestScene& t, const zlFileTarget& file) {
         t.scene.bestFitPoints.resize(1);
         return t.scene.readBestFitGapValues(file);
     }},
    {"a gap stencil",
     [](zlBestFitTestScene& t, const zlFileTarget& file) { return t.scene.readGapStencil(file); }},
};

} // namespace

// Rows of four numbers past the size bound: a text every reader would take lines of.
bool makeLargeText(const QString& name)
{
    QByteArray text;
    while (text.size() <= zlInputSizeLimit())
        text += "1 2 3 4\r\n";
    zlWriteFileBytes(name, text);
    return QFileInfo(name).size() > zlInputSizeLimit();
}

TEST(ChosenInitialGapFiles, APipeOrATextPastTheSizeBoundIsNotOpened)
{
    const zlInputLimitsScope limits(64, 4096);
    for (const ReaderRow& reader : kReaders)
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(std::string(reader.what) + (pipe ? ", a pipe" : ", a large text"));
            zlBestFitTestScene t;
            const QString name = t.path(QStringLiteral("chosen.txt"));
            ASSERT_TRUE(pipe ? zlMakeOddInput(zlODD_PIPE, name) : makeLargeText(name));
            ::alarm(60); // a reader that waits on the pipe is ended here, and the test with it
            EXPECT_EQ(reader.read(t, zlOutsidePath(name)), -1);
            ::alarm(0);
        }
}
