#pragma once
#include <array>

#include <QRect>
#include <QString>

class QSettings;

// The viewer's stored settings with their defaults. Each value is read on its own: a missing or
// unreadable one keeps its default.
struct TViewerSettings {
    static constexpr const char* Organization = "Brelmont";
    static constexpr const char* Application = "Framescope";
    static constexpr int DesignWidth = 1190;
    static constexpr int DesignHeight = 558;
    static constexpr int GraphDesignWidth = 693;
    static constexpr int GraphDesignHeight = 348;

    QRect FormBounds{100, 100, DesignWidth, DesignHeight};
    std::array<int, 7> ColumnWidths{125, 70, 70, 50, 90, 50, 150};
    int Panel2Width = 700;
    int WindowState = 0; // 0 normal, 1 minimised, 2 maximised
    bool CheckForUpdates = true;
    QString DemuxFolder;
    int LastUsedModules = -1;
    QRect FrameInspectorBounds{150, 150, GraphDesignWidth, GraphDesignHeight};
    bool FrameInspectorShowing = false;

    static const std::array<const char*, 7> ColumnWidthNames;

    // Returns false when the settings store holds nothing of ours yet.
    bool Load(QSettings& Settings);
    void Save(QSettings& Settings) const;

    // A folder name ends in "/"; an empty one becomes the temporary folder.
    static QString NormalizeFolder(const QString& Folder);
};
