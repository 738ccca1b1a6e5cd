// The name the user chose: made by the host's file dialogs (and the command line) only, and the
// names made of it, which stay beside it.
#include "foundation/chosen_path.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "qt_print.h"
#include "scripted_host.h"

#include <gtest/gtest.h>

#include <type_traits>

// A name read from a project file, a setting or any text cannot be made a chosen path: there is no
// way from a string to one but the host's dialogs and the command line's maker.
static_assert(!std::is_constructible<zlChosenPath, QString>::value, "a text is no chosen path");
static_assert(!std::is_constructible<zlChosenPath, const char*>::value, "a text is no chosen path");
static_assert(!std::is_convertible<QString, zlChosenPath>::value, "a text is no chosen path");
// What a writer takes: a chosen path is one, by its name.
static_assert(std::is_convertible<zlChosenPath, zlFileTarget>::value, "a writer takes a chosen path");

TEST(ChosenPath, TheHostsDialogsMakeChosenPathsOfTheirAnswers)
{
    zlScriptedHost host;
    host.fileAnswers << "/d/open.txt"
                     << "/d/save.txt";
    host.folderAnswers << "/d/out";
    host.fileListAnswers << QStringList{"/d/a.stg", "/d/b.stg"};
    zlHost* current = zlCurrentHost();
    EXPECT_EQ(current->openFileName("Open", "/d", "*").path(), "/d/open.txt");
    EXPECT_EQ(current->saveFileName("Save", "/d", "*").path(), "/d/save.txt");
    EXPECT_EQ(current->openFolderName("Folder", "/d").path(), "/d/out");
    const QVector<zlChosenPath> list = current->openFileNames("Open", "/d", "*");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].path(), "/d/b.stg");
    // A cancelled dialog chose nothing; so does the default host's.
    EXPECT_TRUE(current->openFileName("Open", "/d", "*").isEmpty());
    EXPECT_EQ(host.fileDialogs.size(), 4);
    zlSetHost(nullptr);
    EXPECT_TRUE(zlCurrentHost()->saveFileName("Save", "/d", "*").isEmpty());
    zlSetHost(&host);
}

TEST(ChosenPath, NamesMadeOfAChosenOneStayBesideIt)
{
    const zlChosenPath file = zlChosenOnCommandLine("/d/x.txt");
    const zlChosenPath folder = zlChosenOnCommandLine("/out");
    const zlChosenPath none;
    const struct {
        const char* what;
        zlChosenPath made;
        QString path;
    } cases[] = {
        {"beside, in the chosen file's folder", file.beside("/d/y.txt"), "/d/y.txt"},
        {"beside, the chosen name itself", file.beside("/d/x.txt"), "/d/x.txt"},
        {"beside, another folder", file.beside("/e/y.txt"), ""},
        {"beside, a folder below", file.beside("/d/sub/y.txt"), ""},
        {"beside, climbing out", file.beside("/d/../y.txt"), ""},
        {"beside, the parent", file.beside("/d/.."), ""},
        {"beside, the folder itself", file.beside("/d/"), ""},
        {"beside, a prefix of the folder", file.beside("/dd/y.txt"), ""},
        {"with a suffix", file.withSuffix(".png"), "/d/x.txt.png"},
        {"with a suffix that climbs out", file.withSuffix("/../../etc/z"), ""},
        {"in the chosen folder", folder.in("holeForce.bin"), "/out/holeForce.bin"},
        {"in a chosen folder given with a slash", zlChosenOnCommandLine("/out/").in("a.bin"), "/out/a.bin"},
        {"in, a name of two parts", folder.in("sub/a.bin"), ""},
        {"in, the parent", folder.in(".."), ""},
        {"in, no name", folder.in(""), ""},
        {"beside none chosen", none.beside("/d/y.txt"), ""},
        {"a suffix on none chosen", none.withSuffix(".png"), ""},
        {"in none chosen", none.in("a.bin"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.made.path(), c.path) << c.what;
}

TEST(ChosenPath, NothingIsNamedBesideAChosenPathThatNamesNothing)
{
    // A refused name names nothing; a writer that names its files beside it must not fall back to
    // names in the working folder.
    const zlChosenPath refused = zlChosenOnCommandLine("/d/x.txt").beside("/e/y.txt");
    EXPECT_EQ(zlFileBeside(refused, "_1.txt").path(), "");
    EXPECT_EQ(zlFileNextTo(refused, "y.txt").path(), "");
    EXPECT_EQ(zlFileBeside(zlChosenOnCommandLine("/d/x"), "_1.txt").path(), "/d/x_1.txt");
}
