/*
 * Loads and saves the viewer's settings through QSettings, one key per value. Small readers each
 * take one key and overwrite their target only when the stored value parses. A field whose entry
 * is missing, malformed or throws therefore keeps what it held, normally its default. Save writes
 * every field back under the same key names and flushes.
 */
#include "ViewerSettings.h"

#include <QSettings>

#include "FileUtils.h"
#include "LogDebugMessage.h"

// Entry i is the key for ColumnWidths[i], so both arrays must keep the same order and length;
// "OffsetColWidth" holds the first width.
const std::array<const char*, 7> TViewerSettings::ColumnWidthNames = {
    "OffsetColWidth", "LengthColWidth", "IDColWidth", "LayerColWidth",
    "SamplingRateColWidth", "ProfileColWidth", "ChannelConfigurationColWidth"};

namespace {

void ReadInt(QSettings& Settings, const char* Name, int& Value)
{
    try {
        const QVariant v = Settings.value(QLatin1String(Name));
        bool ok = false;
        const int read = v.toInt(&ok);
        // Example: a stored "abc" converts with ok false and the old value stays; a stored "180"
        // becomes 180.
        if (v.isValid() && ok)
            Value = read;
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.LoadRegistrySettings call...");
    }
}

void ReadBool(QSettings& Settings, const char* Name, bool& Value)
{
    try {
        const QVariant v = Settings.value(QLatin1String(Name));
        if (!v.isValid())
            return;
        // Case and surrounding spaces are ignored, so " TRUE " sets true, while "yes" or "2" leave
        // Value unchanged.
        const QString text = v.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            Value = true;
        else if (text == QLatin1String("false") || text == QLatin1String("0"))
            Value = false;
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.LoadRegistrySettings call...");
    }
}

void ReadRect(QSettings& Settings, const char* Prefix, QRect& Bounds)
{
    int top = Bounds.top(), left = Bounds.left(), height = Bounds.height(), width = Bounds.width();
    const QString prefix = QLatin1String(Prefix);
    // Keys are the prefix plus a side name, e.g. "FormTop". Each side is read alone, so a store
    // holding only FormWidth keeps the other three from Bounds.
    ReadInt(Settings, (prefix + "Top").toLatin1().constData(), top);
    ReadInt(Settings, (prefix + "Left").toLatin1().constData(), left);
    ReadInt(Settings, (prefix + "Height").toLatin1().constData(), height);
    ReadInt(Settings, (prefix + "Width").toLatin1().constData(), width);
    Bounds = QRect(left, top, width, height);
}

void WriteRect(QSettings& Settings, const char* Prefix, const QRect& Bounds)
{
    const QString prefix = QLatin1String(Prefix);
    Settings.setValue(prefix + "Top", Bounds.top());
    Settings.setValue(prefix + "Left", Bounds.left());
    Settings.setValue(prefix + "Height", Bounds.height());
    Settings.setValue(prefix + "Width", Bounds.width());
}

} // namespace

bool TViewerSettings::Load(QSettings& Settings)
{
    // An empty store returns before any read, so every default stays and the caller can tell that
    // nothing was saved yet.
    if (Settings.allKeys().isEmpty())
        return false;
    ReadRect(Settings, "Form", FormBounds);
    ReadInt(Settings, "WindowState", WindowState);
    for (std::size_t i = 0; i < ColumnWidths.size(); ++i)
        ReadInt(Settings, ColumnWidthNames[i], ColumnWidths[i]);
    ReadInt(Settings, "Panel2Width", Panel2Width);
    ReadBool(Settings, "CheckForUpdates", CheckForUpdates);
    try {
        const QVariant folder = Settings.value(QStringLiteral("DemuxFolder"));
        if (folder.isValid())
            DemuxFolder = folder.toString();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.LoadRegistrySettings call...");
    }
    ReadInt(Settings, "LastUsedModules", LastUsedModules);
    ReadRect(Settings, "FrameInspector", FrameInspectorBounds);
    ReadBool(Settings, "FrameInspectorShowing", FrameInspectorShowing);
    return true;
}

void TViewerSettings::Save(QSettings& Settings) const
{
    WriteRect(Settings, "Form", FormBounds);
    for (std::size_t i = 0; i < ColumnWidths.size(); ++i)
        Settings.setValue(QLatin1String(ColumnWidthNames[i]), ColumnWidths[i]);
    Settings.setValue(QStringLiteral("Panel2Width"), Panel2Width);
    Settings.setValue(QStringLiteral("WindowState"), WindowState);
    Settings.setValue(QStringLiteral("CheckForUpdates"), CheckForUpdates);
    Settings.setValue(QStringLiteral("DemuxFolder"), DemuxFolder);
    Settings.setValue(QStringLiteral("LastUsedModules"), LastUsedModules);
    WriteRect(Settings, "FrameInspector", FrameInspectorBounds);
    Settings.setValue(QStringLiteral("FrameInspectorShowing"), FrameInspectorShowing);
    // sync pushes the changes to storage now instead of when the QSettings object is destroyed.
    Settings.sync();
}

QString TViewerSettings::NormalizeFolder(const QString& Folder)
{
    // Example: "" becomes the temporary folder with "/" added, "/data" becomes "/data/", and
    // "/data/" comes back unchanged.
    QString folder = Folder.isEmpty() ? QString::fromStdString(TempFolder()) : Folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
