/*
 * Keeps at most one progress window, held by a guarded pointer, and the free functions create,
 * feed and destroy it. Each feeding call lets Qt process pending events at most once a second, so
 * the window repaints and its Cancel button or Escape can set the flag that the copying loop polls
 * through IsProcessingCanceled. Closing from the title bar is ignored, so the window ends only
 * through CloseProcessingForm.
 */
#include "ProcessingForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "LogDebugMessage.h"

namespace {

// QPointer becomes null when the window is deleted, so the functions below test it instead of a
// dangling pointer.
QPointer<TProcessingForm> TheProcessingForm;
// A default time point means nothing has been processed since ShowProcessingForm, so the next call
// always processes.
std::chrono::steady_clock::time_point LastProcessed;

void ProcessEventsThrottled()
{
    const auto now = std::chrono::steady_clock::now();
    // Example: after a reset, calls at 0.0 s, 0.4 s and 1.1 s process events only at 0.0 s and 1.1
    // s.
    if (LastProcessed != std::chrono::steady_clock::time_point() && now - LastProcessed < std::chrono::seconds(1))
        return;
    LastProcessed = now;
    QApplication::processEvents();
}

} // namespace

TProcessingForm::TProcessingForm(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Processing..."));
    // CustomizeWindowHint turns off the default title-bar buttons, keeping only the title.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Only this window takes input while the copy runs.
    setWindowModality(Qt::ApplicationModal);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(8);
    Memo1->setFont(font);
    QPalette palette = Memo1->palette();
    // The log's background takes the button colour, so the read-only text does not look like an
    // editable box.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    Memo1->setPalette(palette);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(btnCancel, &QPushButton::clicked, this, [this] { FCanceled = true; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    resize(703, 250);
}

void TProcessingForm::AddMessage(const QString& Text)
{
    Memo1->appendPlainText(Text);
}

void TProcessingForm::UpdateLastMessage(const QString& Text)
{
    QTextBlock last = Memo1->document()->lastBlock();
    // An empty log has no line to replace, so calls before any AddMessage do nothing.
    if (!last.isValid() || Memo1->document()->isEmpty())
        return;
    QTextCursor cursor(last);
    // Selects from the start of the last line to its end, so insertText replaces that whole line.
    // For example, "Size : 0 bytes" becomes "Size : 4096 bytes" without adding a line.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(Text);
}

void TProcessingForm::closeEvent(QCloseEvent* Event)
{
    Event->ignore(); // only Cancel ends the work
}

void TProcessingForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        FCanceled = true;
        return;
    }
    QDialog::keyPressEvent(Event);
}

void ShowProcessingForm()
{
    try {
        // Any earlier window is closed first, so only one exists.
        CloseProcessingForm();
        QWidget* over = QApplication::activeWindow();
        TheProcessingForm = new TProcessingForm(over);
        if (over)
            TheProcessingForm->move(over->geometry().center() - TheProcessingForm->rect().center());
        TheProcessingForm->show();
        // Resetting the clock makes the next call process events at once, so the new window paints
        // before the work starts.
        LastProcessed = {};
        ProcessEventsThrottled();
    } catch (...) {
        LogDebugMessage("Error in ShowProcessingForm call...");
    }
}

void CloseProcessingForm()
{
    try {
        if (TheProcessingForm) {
            TheProcessingForm->hide();
            // Deleting the window makes TheProcessingForm null through QPointer.
            delete TheProcessingForm.data();
        }
    } catch (...) {
        LogDebugMessage("Error in CloseProcessingForm call...");
    }
}

void AddMessageToProcessingForm(const QString& Text)
{
    try {
        if (!TheProcessingForm)
            return;
        TheProcessingForm->AddMessage(Text);
        ProcessEventsThrottled();
    } catch (...) {
        LogDebugMessage("Error in AddMessageToProcessingForm call...");
    }
}

void UpdateLastMessageToProcessingForm(const QString& Text)
{
    try {
        if (!TheProcessingForm)
            return;
        TheProcessingForm->UpdateLastMessage(Text);
        ProcessEventsThrottled();
    } catch (...) {
        LogDebugMessage("Error in UpdateLastMessageToProcessingForm call...");
    }
}

bool IsProcessingCanceled()
{
    return TheProcessingForm && TheProcessingForm->Canceled();
}

TProcessingForm* ProcessingForm()
{
    return TheProcessingForm.data();
}
