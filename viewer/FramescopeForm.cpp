/*
 * Builds the main window: the frame list (a TFrameListModel over FCache) beside its own
 * ScrollBar1, the field tree, the hex pane and a status label, plus the menus and context menus.
 * List events, tree field selections and a 500 ms status timer are wired to the form's handlers,
 * and each menu handler logs and swallows any exception. ScrollBar1's releases and keys are
 * intercepted in eventFilter. FormClose runs once, from closeEvent or the destructor, and unloads
 * the file before releasing the stream and the mapper thread and saving settings.
 */
#include "FramescopeForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "AACMapper.h"
#include "BusyCursor.h"
#include "FieldTreeView.h"
#include "FileUtils.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "HexView.h"
#include "LogDebugMessage.h"
#include "SharedReadStream.h"
#include "SplashForm.h"

TFramescopeForm::TFramescopeForm(QWidget* Parent) : QMainWindow(Parent)
{
    // Any exception is logged and swallowed, so the constructor always returns, possibly with some
    // controls or menus missing.
    try {
        CreateControls();
        CreateMenus();
        resize(TViewerSettings::DesignWidth, TViewerSettings::DesignHeight);
        RefreshCaption();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.FormCreate call...");
    }
}

TFramescopeForm::~TFramescopeForm()
{
    FormClose();
}

void TFramescopeForm::CreateControls()
{
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* vertical = new QSplitter(Qt::Vertical, central);
    vertical->setChildrenCollapsible(false);
    outer->addWidget(vertical);

    FSplitter = new QSplitter(Qt::Horizontal, vertical);
    FSplitter->setChildrenCollapsible(false);

    auto* leftPanel = new QWidget(FSplitter);
    auto* leftLayout = new QHBoxLayout(leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    ListView1 = new TFrameListView(leftPanel);
    FFrameListModel = new TFrameListModel(FCache, this);
    ListView1->setModel(FFrameListModel);
    for (int c = 0; c < TFrameListModel::ColumnCount; ++c)
        ListView1->setColumnWidth(c, TFrameListModel::DefaultColumnWidth(c));
    ScrollBar1 = new QScrollBar(Qt::Vertical, leftPanel);
    // The bar takes no focus, and its range stays empty until a file sets it; its releases and
    // keys go through eventFilter.
    ScrollBar1->setFocusPolicy(Qt::NoFocus);
    ScrollBar1->setRange(0, 0);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(10);
    ScrollBar1->installEventFilter(this);
    leftLayout->addWidget(ListView1);
    leftLayout->addWidget(ScrollBar1);

    TreeView1 = new TFieldTreeView(FSplitter);
    FSplitter->addWidget(leftPanel);
    FSplitter->addWidget(TreeView1);
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    // The list pane starts 700 pixels wide and the tree takes the rest of the design width; only
    // the tree stretches.
    FSplitter->setSizes({700, TViewerSettings::DesignWidth - 700});

    auto* hexPanel = new QGroupBox(QStringLiteral("Hex View"), vertical);
    auto* hexLayout = new QHBoxLayout(hexPanel);
    hexLayout->setContentsMargins(4, 4, 4, 4);
    hexLayout->setSpacing(0);
    Memo1 = new QPlainTextEdit(hexPanel);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ScrollBar2 = new QScrollBar(Qt::Vertical, hexPanel);
    hexLayout->addWidget(Memo1);
    hexLayout->addWidget(ScrollBar2);
    vertical->addWidget(FSplitter);
    vertical->addWidget(hexPanel);
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 0);
    // The hex pane starts 210 pixels tall and does not stretch, so height changes go to the upper
    // splitter.
    vertical->setSizes({TViewerSettings::DesignHeight - 210, 210});
    setCentralWidget(central);

    FStatusLabel = new QLabel(this);
    statusBar()->addWidget(FStatusLabel, 1);
    statusBar()->setSizeGripEnabled(true);

    connect(TreeView1, &TFieldTreeView::FieldSelected, this, [this](qint64 BitOffset, qint64 BitLength) {
        // FHexView may be null, in which case field selections are dropped.
        if (FHexView)
            FHexView->SetFieldSelection(BitOffset, BitLength);
    });
    // These lambdas capture this; FormClose clears OnFilesDropped so that no drop reaches the form
    // after closing.
    ListView1->OnKeyDown = [this](int key) { ListView1KeyDown(key); };
    ListView1->OnKeyUp = [this] { ListView1KeyUp(); };
    ListView1->OnMouseDown = [this] { ListView1MouseDown(); };
    ListView1->OnResize = [this] { FormResize(); };
    ListView1->OnFilesDropped = [this](const QStringList& names) { DropFiles(names); };

    FStatusTimer = new QTimer(this);
    FStatusTimer->setInterval(500);
    // Mapping progress is polled by UpdateMappingStatus every 500 ms.
    connect(FStatusTimer, &QTimer::timeout, this, &TFramescopeForm::UpdateMappingStatus);
    FStatusTimer->start();
}

void TFramescopeForm::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O), this, &TFramescopeForm::Open1Click);
    file->addAction(QStringLiteral("&Close"), this, &TFramescopeForm::Close1Click);
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &QWidget::close);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    tools->addAction(QStringLiteral("Hex Edit Selected Frame"), this, &TFramescopeForm::HexEdit1Click);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Stream Frame Graph"), this, &TFramescopeForm::StreamFrameGraph1Click);
    tools->addAction(QStringLiteral("Validation"), this, &TFramescopeForm::Validation1Click);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    FCheckForUpdatesAction = help->addAction(QStringLiteral("Check For Updates"), this, &TFramescopeForm::CheckForUpdates1Click);
    // Qt flips a checkable action's mark when it is triggered, and CheckForUpdates1Click then sets
    // the mark from the toggled setting.
    FCheckForUpdatesAction->setCheckable(true);
    FCheckForUpdatesAction->setChecked(true);
    help->addAction(QStringLiteral("About"), this, &TFramescopeForm::About1Click);

    FListPopup = new QMenu(this);
    FListPopup->addAction(QStringLiteral("Hex Edit Selected Frame"), this, &TFramescopeForm::HexEdit1Click);
    FListPopup->addSeparator();
    FListPopup->addAction(QStringLiteral("Copy"), this, &TFramescopeForm::CopyList1Click);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { FListPopup->popup(ListView1->viewport()->mapToGlobal(p)); });

    FTreePopup = new QMenu(this);
    FTreePopup->addAction(QStringLiteral("Copy"), this, &TFramescopeForm::CopyTree1Click);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { FTreePopup->popup(TreeView1->viewport()->mapToGlobal(p)); });
}

void TFramescopeForm::RefreshCaption()
{
    try {
        QString caption = QLatin1String(ProductName);
        if (!FFileName.empty())
            caption += QLatin1Char('(') + QString::fromStdString(FFileName) + QLatin1Char(')');
        setWindowTitle(caption);
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.RefreshCaption call...");
    }
}

QMessageBox::StandardButton TFramescopeForm::Message(QMessageBox::Icon Icon, const QString& Text,
                                                     QMessageBox::StandardButtons Buttons)
{
    // With a hook set, no box is shown and the hook's answer is returned as if the user had
    // clicked it.
    if (FMessageBoxHook)
        return FMessageBoxHook(Icon, Text, Buttons);
    // Otherwise a modal box titled with the product name runs, and the button clicked is returned.
    QMessageBox box(Icon, QLatin1String(ProductName), Text, Buttons, this);
    return QMessageBox::StandardButton(box.exec());
}

void TFramescopeForm::Open1Click()
{
    try {
        const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
            QStringLiteral("All Media Files (*.aac *.mpeg *.mpg *.ts *.m2ts *.mp4 *.mxf);;"
                           "AAC ES Files (*.aac);;"
                           "Media Containers (*.mpeg *.mpg *.ts *.m2ts *.mp4 *.mxf);;"
                           "All Files (*)"));
        // A cancelled dialog returns an empty name; a name whose file does not exist is ignored as
        // well.
        if (name.isEmpty() || !FileExists(name.toStdString()))
            return;
        // busy lives to the end of the block, so it spans the whole OpenMediaFile call.
        TBusyCursor busy;
        OpenMediaFile(name.toStdString());
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.Open1Click call...");
    }
}

void TFramescopeForm::Close1Click()
{
    try {
        UnloadFile();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.Close1Click call...");
    }
}

void TFramescopeForm::CheckForUpdates1Click()
{
    try {
        FSettings.CheckForUpdates = !FSettings.CheckForUpdates;
        FCheckForUpdatesAction->setChecked(FSettings.CheckForUpdates);
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.CheckForUpdates1Click call...");
    }
}

void TFramescopeForm::About1Click()
{
    try {
        QMessageBox::about(this, QStringLiteral("About Framescope"),
                           QStringLiteral("<b>Framescope</b> %1<br>AAC ADTS stream viewer and validator.<br><br>%2")
                               .arg(QStringLiteral(FRAMESCOPE_VERSION_TEXT), QString::fromUtf8(TSplashForm::CopyrightLine)));
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.About1Click call...");
    }
}

QString TFramescopeForm::ListCopyText() const
{
    QString text;
    const int rows = FFrameListModel->rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < TFrameListModel::ColumnCount; ++c)
            text += FFrameListModel->data(FFrameListModel->index(r, c)).toString() + QLatin1String(", ");
        text += QLatin1String("\r\n");
    }
    return text;
}

QString TFramescopeForm::TreeCopyText() const
{
    return TreeView1->CopyText();
}

void TFramescopeForm::CopyList1Click()
{
    try {
        QApplication::clipboard()->setText(ListCopyText());
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.CopyList1Click call...");
    }
}

void TFramescopeForm::CopyTree1Click()
{
    try {
        QApplication::clipboard()->setText(TreeCopyText());
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.CopyTree1Click call...");
    }
}

void TFramescopeForm::FormResize()
{
    try {
        // Without an open stream there is no window of frames to refit; otherwise the window is
        // rebuilt at the same offset after the list changed size.
        if (FFileStream)
            RefreshPosition(FCurrentPosition);
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.FormResize call...");
    }
}

void TFramescopeForm::closeEvent(QCloseEvent* Event)
{
    FormClose();
    // The close is always accepted, after FormClose has unloaded the file.
    Event->accept();
}

void TFramescopeForm::FormClose()
{
    // FClosed makes any second call, such as the destructor's after closeEvent, do nothing.
    if (FClosed)
        return;
    FClosed = true;
    try {
        // UnloadFile runs while the stream and the mapper thread still exist; they are released
        // after it, stream first.
        UnloadFile();
        // Drops are refused and their callback cleared so that no file can be loaded once closing
        // has begun.
        ListView1->OnFilesDropped = nullptr;
        ListView1->setAcceptDrops(false);
        FFileStream.reset();
        FAACMapThread.reset();
        SaveRegistrySettings();
        FHexView.reset();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.FormClose call...");
    }
}

void TFramescopeForm::UpdateMappingStatus()
{
    if (!FAACMapThread) {
        // With no mapper, the label is blank when no file is named and reads "No frames mapped"
        // otherwise.
        FStatusLabel->setText(FFileName.empty() ? QString() : QStringLiteral("No frames mapped"));
        return;
    }
    const int64_t frames = FAACMapThread->MapCount();
    const int64_t size = FileSize();
    QString text = QStringLiteral("%1 frames").arg(QLocale().toString(qlonglong(frames)));
    if (!FAACMapThread->Finished() && !FAACMapThread->Terminated() && size > 0) {
        // Progress is the mapper's StartPosition over the file size, capped at 100 and shown only
        // while mapping runs: 750000 of 1000000 bytes gives "Mapping frames... 75%  (1,234
        // frames)" in an English locale.
        const int percent = int(FAACMapThread->StartPosition() * 100 / size);
        text = QStringLiteral("Mapping frames... %1%  (%2)").arg(std::min(percent, 100)).arg(text);
    }
    FStatusLabel->setText(text);
}

bool TFramescopeForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ScrollBar1) {
        if (Event->type() == QEvent::MouseButtonRelease) {
            // Let the bar finish its own move first, then move the window of frames.
            const bool handled = QMainWindow::eventFilter(Watched, Event);
            // handled is taken before the move is queued; singleShot(0) runs MyScrollMouseDown
            // from the event loop once this release has been fully delivered.
            QTimer::singleShot(0, this, &TFramescopeForm::MyScrollMouseDown);
            return handled;
        }
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
            // The bar only follows the list; keys (and the wheel turned into keys) go to the list.
            QApplication::sendEvent(ListView1, Event);
            // Returning true keeps the bar from acting on the key itself.
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}
