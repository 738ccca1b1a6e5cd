// The About box: its title and name line, the fonts of its labels and the read-only table of
// three columns whose last one stretches.
#include "dialogs/about_dialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>

// Checks the About box without running it modally: the first test reads its texts, fonts and table
// settings from a dialog that is not shown, the second shows it and checks sizes and closing. Each
// test builds its own dialog, so they share no state and may run in any order.
TEST(AboutDialog, TitleTextsAndReadOnlyTable)
{
    zlDlgAbout d;
    EXPECT_EQ(d.objectName(), "Dialog_About");
    EXPECT_EQ(d.windowTitle(), "About");
    EXPECT_EQ(d.size(), QSize(932, 486));
    EXPECT_EQ(d.label->text(), "ZELT Simulator 6.4");
    EXPECT_FALSE(d.label_2->text().isEmpty());
    EXPECT_FALSE(d.label_3->text().isEmpty());
    struct Font {
        const QLabel* label;
        int points;
    };
    // The trace adds the label's object name to a failure, since the same two checks run for three
    // labels.
    for (const Font& f : {Font{d.label, 12}, Font{d.label_2, 12}, Font{d.label_3, 10}}) {
        SCOPED_TRACE(f.label->objectName().toStdString());
        EXPECT_EQ(f.label->font().pointSize(), f.points);
        EXPECT_EQ(f.label->font().styleHint(), QFont::SansSerif);
    }

    QTableWidget* t = d.m_tableAbout;
    ASSERT_EQ(t->columnCount(), 3);
    const char* captions[] = {"Contributor", "Affiliation", "Email"};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(t->horizontalHeaderItem(c)->text(), captions[c]);
    // Without this check an empty table would pass, because the loop below would have nothing to
    // compare.
    EXPECT_GT(t->rowCount(), 0);
    for (int r = 0; r < t->rowCount(); ++r)
        EXPECT_FALSE(t->item(r, 0)->text().isEmpty()) << r;
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(t->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(t->isSortingEnabled());
}

// No column cuts its texts, and the box closes by its own button.
TEST(AboutDialog, ColumnsShowTheirTextsAndCloseButtonCloses)
{
    zlDlgAbout d;
    // The dialog has to be shown first: a child button counts as visible only while its window is,
    // and the layout gives its final geometry then.
    d.show();
    QTableWidget* t = d.m_tableAbout;
    for (int c = 0; c < t->columnCount(); ++c)
        for (int r = 0; r < t->rowCount(); ++r) {
            const QString text = t->item(r, c)->text();
            // Strictly greater, since a column exactly as wide as its text leaves no room for the
            // cell's margins.
            EXPECT_GT(t->columnWidth(c), t->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        }
    auto* box = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* close = box->button(QDialogButtonBox::Close);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    // The button's geometry is relative to the button box, so the position of the box is added
    // before it is compared with the dialog and its label.
    EXPECT_TRUE(d.rect().contains(close->geometry().translated(box->pos())));
    EXPECT_FALSE(close->geometry().translated(box->pos()).intersects(d.label_2->geometry()));
    close->click();
    EXPECT_FALSE(d.isVisible());
    // A Close button has the reject role, so the dialog ends as rejected although nothing was
    // cancelled.
    EXPECT_EQ(d.result(), QDialog::Rejected);
}
