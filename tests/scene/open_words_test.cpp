// What an open says of a monitor matrix, a net structure or a rigidity matrix that cannot be read:
// the file that failed, with the reason the reader found, in the box or the registered error.
#include "examples/example_project.h"
#include "foundation/message_tables.h"
#include "log_capture.h"
#include "odd_inputs.h"
#include "open_with_library.h"
#include "qt_print.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace
{

// The rigidity files made odd by their header: a first word (the order in a 1D net) that the
// values do not hold, or that they hold but the net has no room for.
enum OrderFault { kNoOrderFault, kOrderPastValues, kOrderPastNet };

QString boxOf(const QString& name, const QString& why)
{
    return "These files of the project cannot be read; the project is opened without them:\n\"" + name +
           "\": " + why;
}

class OpenWords : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.folder = dir.filePath("project");
        options.gridSize = 3;
        options.monitor = true;
        options.twoNets = true;
        QDir().mkpath(dir.filePath("project"));
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
        path = zlExampleProjectPath(options, dir.filePath("project"));
        project = zlReadFileBytes(path);
    }
    void TearDown() override
    {
        zlSetErrorFileName(QString());
        zlSetErrorReason(QString());
    }
    QString file(const QString& name) const { return dir.filePath("project/" + name); }
    // A fresh example, with the project file given.
    void rewrite(const QByteArray& text)
    {
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
        zlWriteFileBytes(path, text);
    }
    // The input made odd, the project opened: it opens all the same, and the one message is the
    // box of the inputs not read naming it with its reason.
    void expectNamedAlone(const QString& name, zlOddInput kind)
    {
        ASSERT_TRUE(zlMakeOddInput(kind, name));
        ASSERT_EQ(open(), 0);
        EXPECT_EQ(host.messageTexts("Inputs not read"),
                  QStringList({boxOf(name, zlOddInputReason(kind, name))}));
        EXPECT_EQ(host.messages.size(), 1);
    }
    int open()
    {
        host.messages.clear();
        zlSetErrorFileName(QString());
        zlSetErrorReason(QString());
        return zlOpenWithLibrary(scene, path);
    }

    // Small bounds: the odd files stay small, the example's own files are far inside them.
    const zlInputLimitsScope limits{4096, 1 << 20};
    zlScriptedHost host;
    QTemporaryDir dir;
    zlLogCapture programLog;
    zlExampleOptions options;
    QString path;
    QByteArray project;
    std::unique_ptr<zlNetScene> scene;
};

} // namespace

TEST_F(OpenWords, AMonitorMatrixThatCannotBeReadIsNamedWithItsReasonAndTheOpenGoesOn)
{
    const struct {
        const char* input;
        bool binary; // the project names it in the binary form
        zlOddInput kind;
        int points; // monitor points read at the open (net 0's file)
    } cases[] = {
        {"example_monitor0.txt", false, zlODD_PIPE, 0},      {"example_monitor0.txt", false, zlODD_DEVICE, 0},
        {"example_monitor0.txt", false, zlODD_FOLDER, 0},    {"example_monitor0.txt", false, zlODD_SPARSE, 0},
        {"example_monitor0.txt", false, zlODD_LONG_LINE, 0}, {"example_monitor1.txt", false, zlODD_PIPE, 2},
        {"example_monitor1.txt", false, zlODD_FOLDER, 2},    {"example_monitor1.txt", false, zlODD_SPARSE, 2},
        {"example_monitor0.bnr", true, zlODD_PIPE, 0},       {"example_monitor1.bnr", true, zlODD_FOLDER, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.kind));
        QByteArray text = project;
        if (c.binary) {
            const QByteArray text0 = QByteArray(c.input).replace(".bnr", ".txt");
            text.replace("= " + text0, "= " + QByteArray(c.input));
        }
        rewrite(text);
        expectNamedAlone(file(c.input), c.kind);
        EXPECT_EQ(scene->monitorPoints.size(), c.points);
        zlRemoveOddInput(file(c.input));
    }
}

TEST_F(OpenWords, AnOpenThatStopsNamesTheFileThatFailedWithItsReason)
{
    const struct {
        const char* input;
        zlOddInput kind; // used when fault is kNoOrderFault
        OrderFault fault;
        const char* reason; // null: the odd input's own words
    } cases[] = {
        {"example_netstruct0.txt", zlODD_PIPE, kNoOrderFault, nullptr},
        {"example_netstruct0.txt", zlODD_FOLDER, kNoOrderFault, nullptr},
        {"example_netstruct0.txt", zlODD_SPARSE, kNoOrderFault, nullptr},
        {"example_netstruct0.txt", zlODD_LONG_LINE, kNoOrderFault, nullptr},
        {"example_netstruct1.txt", zlODD_DEVICE, kNoOrderFault, nullptr},
        {"rigidity_part1.bnr", zlODD_PIPE, kNoOrderFault, nullptr},
        {"rigidity_part1.bnr", zlODD_FOLDER, kNoOrderFault, nullptr},
        {"rigidity_part1.bnr", zlODD_DEVICE, kNoOrderFault, nullptr},
        // 3 x 3 nodes a plate: blocks of order 9, 81 values, 18 unknowns in the net.
        {"rigidity_part1.bnr", zlODD_PIPE, kOrderPastValues,
         "it holds 81 values, fewer than the 100 of a block of order 10"},
        {"rigidity_part1.bnr", zlODD_PIPE, kOrderPastNet,
         "its order 10 does not fit the net: 9 unknowns are left for it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.kind) + " " + std::to_string(c.fault));
        rewrite(project);
        const QString name = file(c.input);
        if (c.fault == kNoOrderFault) {
            ASSERT_TRUE(zlMakeOddInput(c.kind, name));
        } else {
            QByteArray bytes = zlReadFileBytes(name);
            ASSERT_EQ(bytes.size(), 8 + 81 * 8);
            qToLittleEndian<qint32>(10, bytes.data());
            if (c.fault == kOrderPastNet)
                bytes.append(QByteArray(19 * 8, '\0'));
            zlWriteFileBytes(name, bytes);
        }
        const QString reason = c.reason ? QString::fromLatin1(c.reason) : zlOddInputReason(c.kind, name);
        EXPECT_EQ(open(), zlLoadFileInvalid);
        EXPECT_EQ(zlErrorText(zlLoadFileInvalid), "File is invalid:  \"" + name + "\"");
        EXPECT_EQ(zlErrorFileName(), name);
        EXPECT_EQ(zlErrorReason(), reason);
        zlRemoveOddInput(name);
    }
}

// A gravity matrix named at the end of the first net's block that cannot be opened is named in the
// box, the open going on without gravity loads.
TEST_F(OpenWords, AGravityMatrixThatCannotBeReadIsNamedWithItsReasonAndTheOpenGoesOn)
{
    const QString name = file("GravMatrPlate0_1.bnr");
    for (const zlOddInput kind : {zlODD_PIPE, zlODD_FOLDER, zlODD_DEVICE}) {
        SCOPED_TRACE(kind);
        QByteArray text = project;
        const int second = text.indexOf("CalcNetStructure", text.indexOf("CalcNetStructure") + 1);
        ASSERT_GT(second, 0);
        text.insert(second, "GravityMatrix = GravMatrPlate0_1.bnr\r\n");
        rewrite(text);
        expectNamedAlone(name, kind);
        zlRemoveOddInput(name);
    }
}

TEST_F(OpenWords, AFlexibilityOrPartLineFileThatCannotBeReadIsNamedWithItsReasonAndTheOpenGoesOn)
{
    const struct {
        const char* input;
        const char* line; // the line of the project file after which the input is named
        const char* named;
        zlOddInput kind;
    } cases[] = {
        {"example_flex0.bnr", "RigidityMatrix2 = rigidity_part1.bnr", "\r\nNetFlex1 = example_flex0.bnr",
         zlODD_PIPE},
        {"example_flex0.bnr", "RigidityMatrix2 = rigidity_part1.bnr", "\r\nNetFlex1 = example_flex0.bnr",
         zlODD_FOLDER},
        {"example_flex0.bnr", "RigidityMatrix2 = rigidity_part1.bnr", "\r\nNetFlex1 = example_flex0.bnr",
         zlODD_DEVICE},
        {"plate1.lef", "Plate1 plate1.stl", " plate1.lef", zlODD_PIPE},
        {"plate1.lef", "Plate1 plate1.stl", " plate1.lef", zlODD_FOLDER},
        {"plate1.lef", "Plate1 plate1.stl", " plate1.lef", zlODD_SPARSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.kind));
        QByteArray text = project;
        const int at = text.indexOf(c.line);
        ASSERT_GE(at, 0);
        text.insert(at + static_cast<int>(qstrlen(c.line)), c.named);
        rewrite(text);
        expectNamedAlone(file(c.input), c.kind);
        zlRemoveOddInput(file(c.input));
    }
}

TEST_F(OpenWords, AStageOrStencilFileThatCannotBeOpenedIsToldWithItsReason)
{
    const struct {
        const char* key;
        const char* input;
        zlOddInput kind;
        const char* title;
        const char* before; // the box: before + the name quoted + " (" + reason + ")" + after
        const char* after;
    } cases[] = {
        {"OperationStages", "example_stages.bin", zlODD_PIPE, "Warning", "The stage file ",
         " is not used (%1); the installed fixtures are read instead."},
        {"OperationStages", "example_stages.bin", zlODD_FOLDER, "Warning", "The stage file ",
         " is not used (%1); the installed fixtures are read instead."},
        {"InitGapStencil", "example_stencil.bin", zlODD_PIPE, "Read init gap stencil",
         "The initial gap stencil file ", " cannot be read (%1); it is not used and not written over."},
        {"InitGapStencil", "example_stencil.bin", zlODD_FOLDER, "Read init gap stencil",
         "The initial gap stencil file ", " cannot be read (%1); it is not used and not written over."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.kind));
        rewrite(project + c.key + " = " + c.input + "\r\n");
        const QString name = file(c.input);
        ASSERT_TRUE(zlMakeOddInput(c.kind, name));
        ASSERT_EQ(open(), 0);
        const QString words = QString::fromLatin1(c.after).arg(zlOddInputReason(c.kind, name));
        EXPECT_EQ(host.messageTexts(c.title), QStringList({c.before + ("\"" + name + "\"") + words}));
        EXPECT_EQ(host.messages.size(), 1);
        zlRemoveOddInput(name);
    }
}
