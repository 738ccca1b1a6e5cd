// The example project open in the window, and the hands of the fixture dialog tests: a dialog
// run modally while a queued action types into its fields and presses its buttons.
#pragma once

#include "workspace_fixture.h"

#include "calc/fixture_terms.h"
#include "dialogs/fixture_dialog_support.h"

#include "modal_driver.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <memory>

class zlFixtureDialogTest : public zlWorkspaceTest
{
  protected:
    void SetUp() override
    {
        open(zlExampleOptions());
        ASSERT_GE(s->holes.size(), 2);
        ASSERT_EQ(s->groupIndexByName("Plate0"), 0);
        ASSERT_EQ(s->groupIndexByName("Plate1"), 1);
    }

    // Runs the dialog modally; the action, run inside exec(), has to end it. exec()'s result.
    static int run(QDialog& dialog, const std::function<void(QDialog&)>& action)
    {
        zlModalDriver driver;
        driver.then([&dialog, &action](QWidget*) { action(dialog); });
        return dialog.exec();
    }
};

// Replaces the text of the field as a user types it.
inline void zlType(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

inline void zlPress(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// The title-bar close: Escape on the dialog.
inline void zlEscape(QDialog& dialog)
{
    QTest::keyClick(&dialog, Qt::Key_Escape);
}

inline void zlToggle(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// A clone of the scene's term, owned by the caller.
template <class T> std::unique_ptr<T> zlCloneAs(const zlThroughConnectionTerm* term)
{
    return std::unique_ptr<T>(static_cast<T*>(term->clone()));
}
