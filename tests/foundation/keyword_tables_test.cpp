// Keyword tables: look-ups in both directions.
#include "foundation/keyword_tables.h"

#include <gtest/gtest.h>

// Pins table positions in both directions, name to index and index to name, so moving a checked
// entry fails here.
TEST(KeywordTables, LookUps)
{
    EXPECT_EQ(zlFindName(zlBdfKeywordNames, ""), 0);
    EXPECT_EQ(zlFindName(zlBdfKeywordNames, "THRU"), 4);
    EXPECT_EQ(zlFindName(zlBdfKeywordNames, "YESA"), 3);
    EXPECT_EQ(zlFindName(zlBdfCardNames, "GRID"), 7);
    EXPECT_EQ(zlFindName(zlBdfCardNames, "CORD2S"), 30);
    // Matching respects case; a miss gives -1 because 0 is a valid index.
    EXPECT_EQ(zlFindName(zlBdfCardNames, "grid"), -1);
    // GRID sits at 7, just past the range; PBUSH, found at 6, shows the upper bound is inclusive.
    EXPECT_EQ(zlFindName(zlBdfCardNames, "GRID", 0, 6), -1); // properties only
    EXPECT_EQ(zlFindName(zlBdfCardNames, "PBUSH", 0, 6), 6);
    // With 31 entries the last index is 30, where CORD2S was found.
    EXPECT_EQ(zlBdfCardNames.size(), 31);
    EXPECT_EQ(zlBdfCardNames.at(13), QString("CTRIA3"));
    EXPECT_EQ(zlBdfCardNames.at(16), QString("CQUAD8"));
    EXPECT_EQ(zlBdfCardNames.at(25), QString("CORD1C"));
    EXPECT_EQ(zlMonitorPointKindNames.size(), 6);
    EXPECT_EQ(zlMonitorPointKindNames.at(5), QString("MP_BEAM"));
}
