/*
 * Runs the window's first-show setup, and reads, applies, collects and saves its settings.
 * showEvent calls FormShow only once. FormShow creates the graph window before loading the
 * settings, because ApplySettings places that window and may show it. A file named on the command
 * line is opened from a zero-delay timer after setup, and dropped files go through the same
 * OpenMediaFile path. CollectSettings and ApplySettings work on the same FSettings fields in
 * opposite directions.
 */
#include "FramescopeForm.h"

#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTimer>

#include "BusyCursor.h"
#include "FrameDiagramFrm.h"
#include "FileUtils.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "LogDebugMessage.h"
#include "SplashForm.h"

void TFramescopeForm::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
}

void TFramescopeForm::FormShow()
{
    try {
        CreateFrameDiagramForm();
        // These defaults are assigned before LoadRegistrySettings, which may overwrite them from
        // the store.
        FSettings.CheckForUpdates = true;
        FSettings.LastUsedModules = -1;
        RefreshCaption();
        ShowSplash();
        LoadRegistrySettings();
        FSettings.DemuxFolder = TViewerSettings::NormalizeFolder(FSettings.DemuxFolder);
        RefreshCaption();
        FCheckForUpdatesAction->setChecked(FSettings.CheckForUpdates);
        if (!FCommandLineFile.isEmpty()) {
            // Opened once the window is on screen, so a long check never shows a blank frame.
            const std::string name = FCommandLineFile.toStdString();
            QTimer::singleShot(0, this, [this, name] {
                TBusyCursor busy;
                OpenMediaFile(name);
            });
        }
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.FormShow call...");
    }
}

void TFramescopeForm::ShowSplash()
{
    try {
        // Setting FRAMESCOPE_NO_SPLASH in the environment, to any value, skips the splash.
        if (qEnvironmentVariableIsSet("FRAMESCOPE_NO_SPLASH"))
            return;
        auto* splash = new TSplashForm(this);
        splash->ShowOver(this);
    } catch (...) {
        LogDebugMessage("Error in ShowSplash call...");
    }
}

void TFramescopeForm::LoadRegistrySettings()
{
    try {
        QSettings store(QLatin1String(TViewerSettings::Organization), QLatin1String(TViewerSettings::Application));
        FSettings.Load(store);
        ApplySettings();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.LoadRegistrySettings call...");
    }
}

void TFramescopeForm::ApplySettings()
{
    const QRect& bounds = FSettings.FormBounds;
    if (bounds.width() > 0 && bounds.height() > 0)
        setGeometry(bounds);
    // 1 restores a minimized window and 2 a maximized one, as CollectSettings stores them; any
    // other value keeps the current state.
    if (FSettings.WindowState == 1)
        setWindowState(windowState() | Qt::WindowMinimized);
    else if (FSettings.WindowState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    for (int c = 0; c < TFrameListModel::ColumnCount; ++c)
        ListView1->setColumnWidth(c, FSettings.ColumnWidths[std::size_t(c)]);
    // The first pane gets the saved width, and the second at least 100 pixels; a 600-pixel
    // splitter with Panel2Width 250 gives 250 and 350, while Panel2Width 700 gives 700 and 100.
    const int total = std::max(FSplitter->width(), FSettings.Panel2Width + 100);
    FSplitter->setSizes({FSettings.Panel2Width, std::max(100, total - FSettings.Panel2Width)});
    if (FFrameDiagramForm) {
        FFrameDiagramForm->setGeometry(FSettings.FrameInspectorBounds);
        if (FSettings.FrameInspectorShowing)
            StreamFrameGraph1Click();
    }
}

void TFramescopeForm::CollectSettings()
{
    // The normal geometry is stored when it is valid, so a maximized or minimized window saves its
    // restored size.
    const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    FSettings.FormBounds = bounds;
    FSettings.WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    for (int c = 0; c < TFrameListModel::ColumnCount; ++c)
        FSettings.ColumnWidths[std::size_t(c)] = ListView1->columnWidth(c);
    if (!FSplitter->sizes().isEmpty())
        FSettings.Panel2Width = FSplitter->sizes().first();
    if (FFrameDiagramForm) {
        FSettings.FrameInspectorBounds = FFrameDiagramForm->geometry();
        FSettings.FrameInspectorShowing = FFrameDiagramForm->isVisible();
    }
}

void TFramescopeForm::SaveRegistrySettings()
{
    try {
        CollectSettings();
        QSettings store(QLatin1String(TViewerSettings::Organization), QLatin1String(TViewerSettings::Application));
        FSettings.Save(store);
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.SaveRegistrySettings call...");
    }
}

void TFramescopeForm::DropFiles(const QStringList& FileNames)
{
    try {
        TBusyCursor busy;
        for (const QString& name : FileNames) {
            const std::string file = name.toStdString();
            if (!FileExists(file))
                continue;
            // Each existing file replaces the one before it, so the window ends with whatever
            // opening the last existing file left behind.
            UnloadFile();
            OpenMediaFile(file);
        }
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.WMDROPFILES call...");
    }
}
