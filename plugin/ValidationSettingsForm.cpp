/*
 * Builds a modal dialog that shows each check of a TValidationSettingList as a table row and the
 * selected check in a detail pane, and writes every edit straight into the list it was given.
 * Table row N is list index N; after each change UpdateRow redraws the row's cells from the
 * setting. FSelected is the row shown in the pane, and FShowing makes the combo handlers ignore
 * calls while UpdateSelected fills it. EditValidationSettings runs the dialog over a copy, so
 * Cancel discards all edits.
 */
#include "ValidationSettingsForm.h"

#include "LogDebugMessage.h"
#include "ValidationModuleUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column order of the table; ColumnCount sizes the per-column arrays below.
enum Column { colID, colName, colType, colEnabled, colDescription, ColumnCount };

const QColor EnabledRowColor(207, 255, 207);
const QColor DisabledRowColor(223, 223, 223);

// UpdateRow compares the Enabled cell against "Yes", so this text and that check must agree.
QString YesNo(bool Value)
{
    return Value ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

// ShowAdvanced only sets whether the Advanced button is visible.
TValidationSettingsForm::TValidationSettingsForm(TValidationSettingList& List, bool ShowAdvanced, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FList(List)
{
    setWindowTitle(QStringLiteral("Validation Settings"));
    setObjectName(QStringLiteral("ValidationSettingsForm"));
    setMinimumSize(600, 300);
    resize(842, 293);

    lvValidationSettings = new QTableWidget(0, ColumnCount, this);
    lvValidationSettings->setObjectName(QStringLiteral("lvValidationSettings"));
    lvValidationSettings->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Enabled"),
         QStringLiteral("Description")});
    const int widths[ColumnCount] = {40, 200, 80, 60, 200};
    for (int c = 0; c < ColumnCount; ++c)
        lvValidationSettings->setColumnWidth(c, widths[c]);
    // Cells are never edited in place; changes come from the detail pane, a double-click or the
    // Enable All and Disable All buttons.
    lvValidationSettings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvValidationSettings->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvValidationSettings->setSelectionMode(QAbstractItemView::SingleSelection);
    lvValidationSettings->setShowGrid(true);
    lvValidationSettings->verticalHeader()->setVisible(false);
    lvValidationSettings->horizontalHeader()->setStretchLastSection(true);

    auto* gbValidation = new QGroupBox(QStringLiteral("Validation"), this);
    edID = new QLineEdit(gbValidation);
    edID->setReadOnly(true);
    edName = new QLineEdit(gbValidation);
    edName->setReadOnly(true);
    cbReportType = new QComboBox(gbValidation);
    cbReportType->setObjectName(QStringLiteral("cbReportType"));
    // Combo index i stands for report type REPORT_TYPE_INFO + i, so this order must follow the
    // constants: Info 1, Warning 2, Error 3.
    cbReportType->addItems({QStringLiteral("Info"), QStringLiteral("Warning"), QStringLiteral("Error")});
    cbEnabled = new QComboBox(gbValidation);
    cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
    // Index 0 means enabled and 1 disabled; UpdateSelected, EnabledChanged and ListDoubleClicked
    // all rely on this.
    cbEnabled->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    mmDescription = new QPlainTextEdit(gbValidation);
    mmDescription->setReadOnly(true);
    auto* form = new QFormLayout(gbValidation);
    form->addRow(QStringLiteral("ID"), edID);
    form->addRow(QStringLiteral("Name"), edName);
    form->addRow(QStringLiteral("Report Type"), cbReportType);
    form->addRow(QStringLiteral("Enabled"), cbEnabled);
    form->addRow(QStringLiteral("Description"), mmDescription);
    gbValidation->setFixedWidth(260);

    btnEnableAll = new QPushButton(QStringLiteral("Enable All"), this);
    btnDisableAll = new QPushButton(QStringLiteral("Disable All"), this);
    btnAdvanced = new QPushButton(QStringLiteral("Advanced"), this);
    btnAdvanced->setVisible(ShowAdvanced);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnOK->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(lvValidationSettings, 1);
    top->addWidget(gbValidation);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnEnableAll);
    bottom->addWidget(btnDisableAll);
    bottom->addWidget(btnAdvanced);
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEnableAll, &QPushButton::clicked, this, [this] { SetAllEnabled(true); });
    connect(btnDisableAll, &QPushButton::clicked, this, [this] { SetAllEnabled(false); });
    connect(lvValidationSettings, &QTableWidget::itemSelectionChanged, this, [this] { UpdateSelected(); });
    connect(lvValidationSettings, &QTableWidget::cellDoubleClicked, this, [this](int Row, int) {
        ListDoubleClicked(Row);
    });
    // activated is emitted only for a user's choice, not for setCurrentIndex, so filling the pane
    // in code does not write back.
    connect(cbReportType, &QComboBox::activated, this, [this](int Index) { ReportTypeChanged(Index); });
    connect(cbEnabled, &QComboBox::activated, this, [this](int Index) { EnabledChanged(Index); });

    // Filling after the connections lets FillList's selectRow(0) already run UpdateSelected and
    // fill the pane.
    FillList();
    // Centres the dialog on the primary screen's available area; skipped when there is no screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Every cell gets an item before UpdateRow, which uses each item of the row without a null check.
// An empty list leaves the table empty with nothing selected.
void TValidationSettingsForm::FillList()
{
    try {
        const int count = FList.GetValidationSettingsCount();
        lvValidationSettings->setRowCount(count);
        for (int row = 0; row < count; ++row) {
            const TValidationSetting* setting = FList.GetValidationSetting(row);
            const QString texts[ColumnCount] = {
                QString::number(setting->ID), QString::fromStdString(setting->Name),
                QString::fromStdString(GetReportTypeName(setting->_Type)), YesNo(setting->Enabled),
                QString::fromStdString(setting->Description)};
            for (int c = 0; c < ColumnCount; ++c)
                lvValidationSettings->setItem(row, c, new QTableWidgetItem(texts[c]));
            UpdateRow(row);
        }
        if (count > 0)
            lvValidationSettings->selectRow(0);
    } catch (...) {
        LogDebugMessage("Error in TValidationSettingsForm.FormShow call...");
    }
}

// Rows are drawn by their Enabled cell.
void TValidationSettingsForm::UpdateRow(int Row)
{
    // Type and Enabled cells are refreshed from the setting first; enabled rows are then drawn
    // green and bold, disabled rows grey and italic. A row outside the list is ignored.
    const TValidationSetting* setting = FList.GetValidationSetting(Row);
    if (!setting)
        return;
    lvValidationSettings->item(Row, colType)->setText(QString::fromStdString(GetReportTypeName(setting->_Type)));
    lvValidationSettings->item(Row, colEnabled)->setText(YesNo(setting->Enabled));
    const bool enabled = lvValidationSettings->item(Row, colEnabled)->text() == QStringLiteral("Yes");
    for (int c = 0; c < ColumnCount; ++c) {
        QTableWidgetItem* item = lvValidationSettings->item(Row, c);
        item->setBackground(enabled ? EnabledRowColor : DisabledRowColor);
        QFont font = item->font();
        font.setBold(enabled);
        font.setItalic(!enabled);
        item->setFont(font);
    }
}

// Returns early when the current row is already the one shown, so repeated selection signals don't
// refill the pane; a row with no setting, such as -1, is ignored. A type outside Info to Error
// leaves the type combo on its previous item, and each combo is disabled when its field can't
// change.
void TValidationSettingsForm::UpdateSelected()
{
    try {
        const int row = lvValidationSettings->currentRow();
        if (row == FSelected)
            return;
        const TValidationSetting* setting = FList.GetValidationSetting(row);
        if (!setting)
            return;
        FSelected = row;
        // While FShowing is true the combo handlers return at once; the catch below clears it too.
        FShowing = true;
        edID->setText(QString::number(setting->ID));
        edName->setText(QString::fromStdString(setting->Name));
        if (setting->_Type >= REPORT_TYPE_INFO && setting->_Type <= REPORT_TYPE_ERROR)
            cbReportType->setCurrentIndex(setting->_Type - REPORT_TYPE_INFO);
        cbEnabled->setCurrentIndex(setting->Enabled ? 0 : 1);
        mmDescription->setPlainText(QString::fromStdString(setting->Description));
        cbReportType->setEnabled(setting->CanChangeType);
        cbEnabled->setEnabled(setting->CanChangeEnable);
        FShowing = false;
    } catch (...) {
        FShowing = false;
        LogDebugMessage("Error in TValidationSettingsForm.UpdateSelected call...");
    }
}

// Turns the combo index back into a type, e.g. index 2 gives REPORT_TYPE_ERROR (3); ignored while
// the pane is being filled, with no selected row, or for index -1.
void TValidationSettingsForm::ReportTypeChanged(int Index)
{
    TValidationSetting* setting = FList.GetValidationSetting(FSelected);
    if (FShowing || !setting || Index < 0)
        return;
    setting->_Type = REPORT_TYPE_INFO + Index;
    UpdateRow(FSelected);
}

void TValidationSettingsForm::EnabledChanged(int Index)
{
    TValidationSetting* setting = FList.GetValidationSetting(FSelected);
    if (FShowing || !setting || Index < 0)
        return;
    setting->Enabled = Index == 0;
    UpdateRow(FSelected);
}

// Flips the enabled flag of the double-clicked row unless that flag is fixed; the pane's combo is
// updated only when that row is the one shown.
void TValidationSettingsForm::ListDoubleClicked(int Row)
{
    TValidationSetting* setting = FList.GetValidationSetting(Row);
    if (!setting || !setting->CanChangeEnable)
        return;
    setting->Enabled = !setting->Enabled;
    if (Row == FSelected)
        cbEnabled->setCurrentIndex(setting->Enabled ? 0 : 1);
    UpdateRow(Row);
}

// Checks whose enabled flag is fixed are skipped. Setting FSelected to -1 makes UpdateSelected
// refill the pane even when row 0 was already current, which selectRow(0) alone would not trigger.
void TValidationSettingsForm::SetAllEnabled(bool Enabled)
{
    for (int row = 0; row < FList.GetValidationSettingsCount(); ++row) {
        TValidationSetting* setting = FList.GetValidationSetting(row);
        if (!setting->CanChangeEnable)
            continue;
        setting->Enabled = Enabled;
        UpdateRow(row);
    }
    lvValidationSettings->setFocus();
    FSelected = -1;
    lvValidationSettings->selectRow(0);
    UpdateSelected();
    lvValidationSettings->viewport()->update();
}

bool CanShowValidationSettings()
{
    // qobject_cast yields null for a plain QCoreApplication or when no application exists.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Returns false without showing anything when widgets are unavailable, and copies the edited copy
// back into List only on Accepted. An Owner that is not a Qt widget of this process gives a dialog
// without a parent.
bool EditValidationSettings(TValidationSettingList& List, bool ShowAdvanced, HWND Owner)
{
    try {
        if (!CanShowValidationSettings())
            return false;
        TValidationSettingList copy;
        copy.AssignValidationSettingList(List);
        QWidget* owner = Owner ? QWidget::find(static_cast<WId>(Owner)) : nullptr;
        TValidationSettingsForm form(copy, ShowAdvanced, owner);
        if (form.exec() != QDialog::Accepted)
            return false;
        List.AssignValidationSettingList(copy);
        return true;
    } catch (...) {
        LogDebugMessage("tsv: Error in EditValidationSettings call...");
        return false;
    }
}
