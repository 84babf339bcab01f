// The settings dialog on a copy: OK keeps the edits, Cancel drops them.
#include "ValidationSettingsForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_plugin_gui";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

QPushButton* Button(QWidget* form, const QString& text)
{
    for (QPushButton* button : form->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Rejects every dialog still shown, nested ones included.
void RejectOpenDialogs()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
}

// Runs the dialog over List; Act works on the open dialog and closes it. A dialog that stays open
// (no dialog to act on, an assertion in Act failed, a nested dialog nobody answers) fails the test
// and is closed, instead of waiting for the suite's time-out.
bool Edit(TValidationSettingList& List, const std::function<void(QWidget*)>& Act)
{
    App();
    QObject scope; // ends the timers below with this call
    QTimer::singleShot(0, &scope, [&] {
        QWidget* form = QApplication::activeModalWidget();
        if (!form) {
            ADD_FAILURE() << "no modal settings dialog to act on";
            RejectOpenDialogs();
            return;
        }
        Act(form);
        if (form->isVisible()) {
            ADD_FAILURE() << "the settings dialog was left open";
            RejectOpenDialogs();
        }
    });
    QTimer::singleShot(std::chrono::minutes(1), &scope, [] {
        ADD_FAILURE() << "the settings dialog was still open after a minute";
        RejectOpenDialogs();
    });
    return EditValidationSettings(List, false);
}

TEST(ValidationSettingsForm, ShowsTheChecksAndHidesAdvanced)
{
    TValidationSettingList list;
    list.AddBuiltInSettings();
    EXPECT_FALSE(Edit(list, [](QWidget* form) {
        EXPECT_EQ(form->windowTitle(), "Validation Settings");
        auto* table = form->findChild<QTableWidget*>("lvValidationSettings");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rowCount(), 37);
        EXPECT_EQ(table->item(8, 0)->text(), "201");
        EXPECT_EQ(table->item(8, 2)->text(), "Error");
        EXPECT_EQ(table->item(8, 3)->text(), "Yes");
        EXPECT_EQ(table->item(8, 0)->background().color(), QColor(207, 255, 207));
        EXPECT_EQ(table->currentRow(), 0);
        // The first check's type is fixed.
        EXPECT_FALSE(form->findChild<QComboBox*>("cbReportType")->isEnabled());
        EXPECT_FALSE(Button(form, "Advanced")->isVisible());
        Button(form, "Cancel")->click();
    }));
}

TEST(ValidationSettingsForm, CancelAfterDisableAllKeepsEverythingEnabled)
{
    TValidationSettingList list;
    list.AddBuiltInSettings();
    EXPECT_FALSE(Edit(list, [](QWidget* form) {
        Button(form, "Disable All")->click();
        auto* table = form->findChild<QTableWidget*>("lvValidationSettings");
        EXPECT_EQ(table->item(0, 3)->text(), "No");
        EXPECT_EQ(table->item(0, 0)->background().color(), QColor(223, 223, 223));
        EXPECT_TRUE(table->item(0, 0)->font().italic());
        Button(form, "Cancel")->click();
    }));
    for (int i = 0; i < list.GetValidationSettingsCount(); ++i)
        EXPECT_TRUE(list.GetValidationSetting(i)->Enabled);
}

TEST(ValidationSettingsForm, OkKeepsTypeAndSwitchEdits)
{
    TValidationSettingList list;
    list.AddBuiltInSettings();
    EXPECT_TRUE(Edit(list, [](QWidget* form) {
        auto* table = form->findChild<QTableWidget*>("lvValidationSettings");
        auto* type = form->findChild<QComboBox*>("cbReportType");
        table->selectRow(8); // 201
        ASSERT_TRUE(type->isEnabled());
        type->setCurrentIndex(1);
        emit type->activated(1);
        EXPECT_EQ(table->item(8, 2)->text(), "Warning");
        emit table->cellDoubleClicked(9, 0); // 204 off
        EXPECT_EQ(table->item(9, 3)->text(), "No");
        Button(form, "OK")->click();
    }));
    EXPECT_EQ(list.GetValidationSettingFromID(201)->_Type, 2);
    EXPECT_FALSE(list.GetValidationSettingFromID(204)->Enabled);
    EXPECT_TRUE(list.GetValidationSettingFromID(206)->Enabled);
}

} // namespace
