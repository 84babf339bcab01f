#pragma once
#include "ComBase.h"
#include "ValidationSettingList.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// The settings dialog: the checks in a list, the selected one in a detail pane. It edits the
// list it is given; EditValidationSettings hands it a copy.
class TValidationSettingsForm : public QDialog {
    Q_OBJECT

public:
    TValidationSettingsForm(TValidationSettingList& List, bool ShowAdvanced, QWidget* Parent = nullptr);

private:
    void FillList();
    void UpdateRow(int Row);
    void UpdateSelected();
    void ReportTypeChanged(int Index);
    void EnabledChanged(int Index);
    void ListDoubleClicked(int Row);
    void SetAllEnabled(bool Enabled);

    TValidationSettingList& FList;
    int FSelected = -1;
    bool FShowing = false; // the detail pane is being filled, not edited
    QTableWidget* lvValidationSettings;
    QLineEdit* edID;
    QLineEdit* edName;
    QComboBox* cbReportType;
    QComboBox* cbEnabled;
    QPlainTextEdit* mmDescription;
    QPushButton* btnEnableAll;
    QPushButton* btnDisableAll;
    QPushButton* btnAdvanced;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// True when the host runs a Qt Widgets application, which the dialog needs.
bool CanShowValidationSettings();

// Shows the dialog modally over a copy of List (owned by the native window Owner when it is a
// window of this process) and copies the edits back on OK. True for OK.
bool EditValidationSettings(TValidationSettingList& List, bool ShowAdvanced, HWND Owner = 0);
