#pragma once
#include <chrono>

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The small "Processing..." window of a long copy: a log of lines and a Cancel button. One at a
// time, driven through the functions below from a loop on the interface thread.
class TProcessingForm : public QDialog {
    Q_OBJECT
public:
    explicit TProcessingForm(QWidget* Parent = nullptr);

    bool Canceled() const { return FCanceled; }
    void AddMessage(const QString& Text);
    void UpdateLastMessage(const QString& Text);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    bool FCanceled = false;
};

// Shows the window over the active window without blocking.
void ShowProcessingForm();
void CloseProcessingForm();
// Both let the application process its pending events, at most once a second, so the window
// repaints and its Cancel works without slowing the copy.
void AddMessageToProcessingForm(const QString& Text);
void UpdateLastMessageToProcessingForm(const QString& Text);
// The window's Cancel was pressed (false without a window).
bool IsProcessingCanceled();
// The window shown now, or null.
TProcessingForm* ProcessingForm();
