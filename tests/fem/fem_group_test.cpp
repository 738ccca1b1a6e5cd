// Groups of the finite-element model: accepted and rejected cards, counts, kinds and names.
#include "card_builder.h"
#include "fem/fem_group.h"
#include "qt_print.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{

// The integer and real lists print in stored order, so a value in the wrong slot fails the
// comparison. The blank marker -999999 has six digits and is still printed in full by
// QString::number.
QString summary(const zlFemGroup& g)
{
    QStringList ints, reals;
    for (int v : g.ints)
        ints << QString::number(v);
    for (float v : g.reals)
        reals << QString::number(v);
    return QString("%1 P%2 i:%3 r:%4").arg(g.name).arg(g.propertyId).arg(ints.join(',')).arg(reals.join(','));
}

// The fixed part fills positions 0 to 8, so the tail starts at position 9. Eight blanks take it to
// 16, and the SO entry follows at 17.
QStringList pbeam(const QStringList& tail)
{
    // PID 1, MID 2, end A: A 2., I1 4., I2 9., I12 6., J 1., NSM 0.
    return QStringList{"PBEAM", "1", "2", "2.", "4.", "9.", "6.", "1.", "0."} + tail;
}

} // namespace

TEST(FemGroup, AcceptRejectTable)
{
    struct Case {
        QStringList card;
        bool accepted;
        const char* stored;
    };
    const QStringList blanks8 = {"", "", "", "", "", "", "", ""};
    // Some entries are checked but not stored: PROD refuses an NSM of -1, yet an accepted 0.1 does
    // not appear among its reals. Blanks also differ by card. A blank PSHELL real is stored as 0
    // and a blank MID2 as -1, while blank PBUSH recovery coefficients keep -999999. For PBEAM the
    // square of I12 may equal I1 times I2 but not exceed it: with 4 and 9 the product is 36, so 6
    // and -6 pass and 6.01, about 36.12, fails.
    const Case cases[] = {
        {{"PSOLID", "5", "3"}, true, "Group05 P5 i:3 r:"},
        {{"PSOLID", "5", "0"}, false, ""},
        {{"PSOLID", "0", "3"}, false, ""},
        {{"PSOLID", "5", "3", "-2"}, false, ""},
        {{"PSHELL", "123", "1", "0.5", "", "", "2", "", "0.1", "-0.2", "0.3", "4"},
         true,
         "Group123 P123 i:1,-1,2,4 r:0.5,0,0,0.1,-0.2,0.3"},
        {{"PSHELL", "7", "1", "0.5", "0"}, false, ""},                   // MID2 0
        {{"PSHELL", "7", "1", "-1."}, false, ""},                        // T -1
        {{"PSHELL", "7", "1", "1.", "", "", "", "", "-0.1"}, false, ""}, // NSM below 0
        {{"PROD", "12", "4", "2.", "1.", "0.5", "0.1"}, true, "Group12 P12 i:4 r:2,1,0.5"},
        {{"PROD", "12", "4", "2.", "1.", "0.5", "-1."}, false, ""}, // NSM -1
        {{"PROD", "12", "", "2."}, false, ""},
        {{"PBAR", "3", "4", "2.", "", "", "", "9.", "", "-1.", "", "", "", "", "", "", "", "", "", "8."},
         true,
         "Group03 P3 i:4 r:2,0,0,0,-1,0,0,0,0,0,0,0,0,0"},
        {{"PBAR", "3", "4", "-2."}, false, ""},
        {{"PBUSH", "8", "K", "1.", "2.", "3.", "4.", "5.", "6.", "", "RCV", "7.", "8.", "9.", "10."},
         true,
         "Group08 P8 i:-1 r:1,2,3,4,5,6,7,8,9,10"},
        {{"PBUSH", "8", "K", "1.", "2.", "3.", "4.", "5.", "", "", "RCV", "7.", "8.", "9.", "10."},
         false,
         ""},
        // Without the recovery line, and with one coefficient blank: the missing ones stay blank.
        {{"PBUSH", "8", "K", "1.", "2.", "3.", "4.", "5.", "6."},
         true,
         "Group08 P8 i:-1 r:1,2,3,4,5,6,-999999,-999999,-999999,-999999"},
        {{"PBUSH", "8", "K", "1.", "2.", "3.", "4.", "5.", "6.", "", "RCV", "7.", "", "9.", "10."},
         true,
         "Group08 P8 i:-1 r:1,2,3,4,5,6,7,-999999,9,10"},
        {{"PFAST", "9", "0.5", "", "1", "1.", "2.", "3.", "4.", "5.", "6.", "99.", "99."},
         true,
         "Group09 P9 i: r:0.5,1,2,3,4,5,6"},
        {{"PFAST", "9", "0.5", "-2"}, false, ""}, // MCID below -1
        {{"PFAST", "9", "0.5", "", "2"}, false, ""},
        {{"PFAST", "9", "0."}, false, ""},
        // PBEAM: SO "YES" with a station, a real K1 in place of SO, a blank SO.
        {pbeam({"", "", "", "", "", "", "", "", "YES", "1.", "3."}), true,
         "Group01 P1 i:2 r:2,4,9,6,1,0,0,0,0,0,0,0,0,0,1,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        {pbeam({"", "", "", "", "", "", "", "", "2.5", "0.5"}), true,
         "Group01 P1 i:2 r:2,4,9,6,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2.5,0.5"},
        {pbeam(blanks8), true,
         "Group01 P1 i:2 r:2,4,9,6,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        {pbeam(blanks8 + QStringList{"", "", "", "", "1."}), false, ""}, // blank SO, entry 20 given
        {pbeam(blanks8 + QStringList{"3"}), false, ""},                  // integer SO
        {pbeam(blanks8 + QStringList{"YES", "-1."}), false, ""},         // X/XB below 0
        {{"PBEAM", "1", "2", "2.", "4.", "9.", "6.01"}, false, ""},      // I12^2 > I1 I2
        {{"PBEAM", "1", "2", "2.", "4.", "9.", "-6."},
         true,
         "Group01 P1 i:2 r:2,4,9,-6,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        {{"PBEAM", "1", "2", "", "4.", "9."}, false, ""}, // A not above 0
    };
    // In the PBEAM rows the SO entry decides where the next numbers go. With YES, 1. and 3. land
    // in the 15th and 16th reals; with a real 2.5 in its place, 2.5 and 0.5 become the last two
    // reals and the station stays 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.join(',').toStdString());
        auto card = zlTestCard(c.card);
        ASSERT_TRUE(card);
        // The factory picks the group class from the card type, and the fill then reads the card
        // as that type, so both must come from the same card.
        std::unique_ptr<zlFemGroup> group = zlFemCreateGroup(card->type());
        ASSERT_TRUE(group);
        ASSERT_EQ(group->setFromPropertyCard(*card), c.accepted);
        // Only accepted rows are compared; the contents of a group after a refused fill are left
        // unchecked.
        if (c.accepted) {
            EXPECT_EQ(summary(*group), QString(c.stored));
        }
    }
}

TEST(FemGroup, CountsKindsAndNames)
{
    struct Case {
        QStringList card;
        // This is the position of the last given value among the stored reals, not the number of
        // entries that are filled in.
        int valueCount;
    };
    // In the first PBAR row the -1. is the fifth stored real, so the count is 5; 9. and 8. are not
    // stored and do not raise it. In the last PBEAM row the count is 3, because the reals given in
    // place of SO are left out of it.
    const Case counts[] = {
        {{"PBAR", "3", "4", "2.", "", "", "", "9.", "", "-1.", "", "", "", "", "", "", "", "", "", "8."}, 5},
        {{"PBAR", "3", "4", "", "", "", "1."}, 4},
        {{"PBAR", "3", "4"}, 0},
        {{"PBEAM", "1", "2", "2.", "4.", "9.", "", "", "", "", "", "", "", "", "", "", "", "YES", "1.", "3."},
         16},
        {{"PBEAM", "1", "2", "2.", "4.", "9.", "", "", "", "", "", "", "", "", "", "", "", "2.5", "0.5"}, 3},
    };
    for (const Case& c : counts) {
        auto card = zlTestCard(c.card);
        std::unique_ptr<zlFemGroup> group = zlFemCreateGroup(card->type());
        ASSERT_TRUE(group->setFromPropertyCard(*card));
        // The rows hold only bars and beams, so exactly one of the two casts succeeds for each
        // row. A row of another kind would pass without checking any count.
        if (auto* bar = dynamic_cast<zlFemGroupBar*>(group.get())) {
            EXPECT_EQ(bar->valueCount, c.valueCount);
        }
        if (auto* beam = dynamic_cast<zlFemGroupBeam*>(group.get())) {
            EXPECT_EQ(beam->valueCount, c.valueCount);
        }
    }
    zlFemGroupBeam beam;
    ASSERT_TRUE(beam.setFromPropertyCard(*zlTestCard(
        {"PBEAM", "1", "2", "2.", "4.", "9.", "", "", "", "", "", "", "", "", "", "", "", "YESA"})));
    // YESA is told apart from a plain YES by its own keyword code.
    EXPECT_EQ(beam.stationKeyword, 3);

    // Numbers below 10 are padded to two digits, and longer ones are kept whole: 7 gives Group07
    // and 123 gives Group123.
    EXPECT_EQ(zlFemGroupName(7), QString("Group07"));
    EXPECT_EQ(zlFemGroupName(5), QString("Group05"));
    EXPECT_EQ(zlFemGroupName(12), QString("Group12"));
    EXPECT_EQ(zlFemGroupName(123), QString("Group123"));

    zlFemGroupFast fast;
    EXPECT_EQ(fast.kind, 1);
    EXPECT_EQ(fast.kindCode(), -1);
    // Setting a material on a fastener group has no visible effect: materialId() still answers -1.
    // The solid group below starts at the same -1 but does take the new number.
    fast.setMaterialId(4);
    EXPECT_EQ(fast.materialId(), -1); // no material
    zlFemGroupSolid solid;
    EXPECT_EQ(solid.kind, 3);
    EXPECT_EQ(solid.materialId(), -1);
    solid.setMaterialId(4);
    EXPECT_EQ(solid.materialId(), 4);
    // The two arrays are matched by index, so PSolid pairs with 3 and PFast with 1. A new group
    // type needs an entry in both arrays and a higher loop bound.
    const int kinds[] = {3, 2, 4, 5, 6, 1, 7};
    const zlBdfCardType types[] = {zlBdfCardType::PSolid, zlBdfCardType::PShell, zlBdfCardType::PRod,
                                   zlBdfCardType::PBar,   zlBdfCardType::PBeam,  zlBdfCardType::PFast,
                                   zlBdfCardType::PBush};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(zlFemCreateGroup(types[i])->kind, kinds[i]);
}

TEST(FemGroup, ShellFillRemovesOldWarningsFile)
{
    // The name is relative, so the file is created in the working directory, and the fill must run
    // from that same directory to find it.
    QFile file("__BDFreadWarnings.log");
    // Without this assertion the last check could pass simply because the file had never been
    // created. Opening for writing is enough to create it, even empty.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed before the fill because some platforms, such as Windows, refuse to delete
    // a file that is still open.
    file.close();
    zlFemGroupShell shell;
    EXPECT_TRUE(shell.setFromPropertyCard(*zlTestCard({"PSHELL", "1", "1", "0.5"})));
    EXPECT_FALSE(QFile::exists("__BDFreadWarnings.log"));
}
