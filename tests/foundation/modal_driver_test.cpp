// The modal driver of the tests: clicking box buttons and driving dialogs.
#include "modal_driver.h"

#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Shows how a test answers modal windows, whose exec() blocks the caller. Steps are queued on the
// driver first, and each is then carried out on the modal window open at that time, in the order
// queued. The driver records the window's title for each step.
TEST(ModalDriver, ClicksABoxButtonByItsText)
{
    zlModalDriver driver;
    driver.click("No");
    QMessageBox box(QMessageBox::Question, "Question", "Go on?", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.exec(), QMessageBox::No);
    EXPECT_EQ(driver.pending(), 0);
    EXPECT_EQ(driver.seenTitles, QStringList{"Question"});
}

// A dialog whose button opens a box; after the box the same dialog is driven again.
TEST(ModalDriver, DrivesADialogTheBoxItOpensAndTheDialogAgain)
{
    QDialog dialog;
    dialog.setWindowTitle("Form");
    auto* ask = new QPushButton("&Ask", &dialog);
    auto* ok = new QPushButton("OK", &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(ask);
    layout->addWidget(ok);
    // No button has this value, so the check below proves that the box was answered.
    int answer = -1;
    QObject::connect(ask, &QPushButton::clicked, &dialog,
                     [&] { answer = QMessageBox::question(&dialog, "Sure", "Really?"); });
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    zlModalDriver driver;
    // "Ask" finds the button labelled "&Ask": the mnemonic mark is ignored.
    driver.click("Ask").click("Yes").click("OK");
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(answer, QMessageBox::Yes);
    EXPECT_EQ(driver.seenTitles, (QStringList{"Form", "Sure", "Form"}));
}

TEST(ModalDriver, ActionsSeeTheWidget)
{
    zlModalDriver driver;
    driver.then([](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        input->setIntValue(7);
        input->accept();
    });
    bool ok = false;
    // Starts at 1, so 7 can only come from the queued action.
    EXPECT_EQ(QInputDialog::getInt(nullptr, "Number", "n", 1, 0, 10, 1, &ok), 7);
    EXPECT_TRUE(ok);
}
