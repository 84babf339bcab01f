/*
 * Keeps the plug-in's numbered checks as a list of separately allocated settings, fills it from a
 * fixed table, loads and saves each check's enabled flag and report type in per-user QSettings,
 * and sends every report line to the host's IQuovaReport through Report. Report returns E_FAIL
 * until SetQuovaReport has stored a host reference. LoadFromRegistry only touches checks already
 * in the list, so AddBuiltInSettings or AddItem must run first. A pointer returned by the getters
 * stays valid while items are added, because each setting lives in its own allocation, and dies
 * when the list is cleared or reassigned.
 */
#include "ValidationSettingList.h"

#include "LogDebugMessage.h"
#include "Utf16Text.h"
#include "ValidationIds.h"

#include <QSettings>
#include <QString>

#include <cstdio>

namespace {

// One row of the built-in table, copied field by field into a TValidationSetting by
// AddBuiltInSettings.
struct BuiltInCheck {
    int32_t ID;
    const char* Name;
    int32_t Type;
    bool CanChangeType;
    const char* Description; // null: same as the name
};

// Table order becomes list order and so the row order of the settings dialog;
// GetValidationSettingFromID returns the first match, so an ID listed twice would hide the later
// entry.
constexpr BuiltInCheck BuiltInChecks[] = {
    {ValidationId::StartValidation, "Start validation information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::LoadingFile, "Loading file information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::UnloadingFile, "Unloading file information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::LoadingTimeout, "Loading timeout", REPORT_TYPE_ERROR, true, nullptr},
    {ValidationId::UnloadingTimeout, "Unloading timeout", REPORT_TYPE_ERROR, true, nullptr},
    {ValidationId::PlayTimeout, "Play timeout", REPORT_TYPE_ERROR, true, nullptr},
    {ValidationId::StopTimeout, "Stop timeout", REPORT_TYPE_ERROR, true, nullptr},
    {ValidationId::FinishValidation, "Finish validation information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::CorruptedFrame, "Corrupted Audio Frame Number", REPORT_TYPE_ERROR, true, nullptr},
    {ValidationId::ChangingProtection, "Changing Protection", REPORT_TYPE_WARNING, true, nullptr},
    {ValidationId::ChangingProfile, "Changing Audio Profile", REPORT_TYPE_WARNING, true, nullptr},
    {ValidationId::ChangingFrequency, "Changing Audio Frequency", REPORT_TYPE_WARNING, true, nullptr},
    {ValidationId::InvalidChannels, "Valid Audio Channels Configuration", REPORT_TYPE_ERROR, true, nullptr},
    {ValidationId::ChangingChannels, "Changing Audio Channels Configuration", REPORT_TYPE_WARNING, true, nullptr},
    {ValidationId::ChangingCopyright, "Changing Copyright Bit", REPORT_TYPE_WARNING, true, nullptr},
    {ValidationId::ChangingHome, "Changing Home Bit", REPORT_TYPE_WARNING, true, nullptr},
    {ValidationId::JunkAtTheEnd, "Junk At The End Of File Bytes", REPORT_TYPE_WARNING, true, nullptr},
    {ValidationId::Junk, "Junk Bytes", REPORT_TYPE_WARNING, true, nullptr},
    {ValidationId::TagInformation, "Tag Information", REPORT_TYPE_INFO, true, "Tags (ID3v2, ID3v1, APEv2) with their size and offset"},
    {ValidationId::AudioProfile, "Audio Profile", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::AudioFrequency, "Audio Frequency", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::AudioChannels, "Audio Channels Configuration", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::DecodedFramesCount, "Audio Decoded Frames Count Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::CorruptedFramesCount, "Audio Corrupted Frames Count Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::StreamIndexToValidate, "AAC Stream Index To Validate Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::ProgramIdToValidate, "AAC Program ID To Validate Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::StreamIdToValidate, "AAC Stream ID To Validate Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::ParsedFramesCount, "Audio Parsed Frames Count Information", REPORT_TYPE_INFO, false, "Audio Found Frames Count Information"},
    {ValidationId::FramesWithErrorsCount, "Audio Total Frames With Errors Count Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::AverageBitrate, "Average Bitrate Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::MinimumBitrate, "Minimum Bitrate Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::MaximumBitrate, "Maximum Bitrate Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::AverageFramesize, "Average Framesize Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::MinimumFramesize, "Minimum Framesize Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::MaximumFramesize, "Maximum Framesize Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::FileDuration, "File Duration Information", REPORT_TYPE_INFO, false, nullptr},
    {ValidationId::InitialFrame, "Initial ADTS Frame Information", REPORT_TYPE_INFO, false, nullptr},
};

// Value name of one field of a check, e.g. ID 12 with "_Type" gives "12_Type".
QString ValueName(int32_t ID, const char* Suffix)
{
    return QString::number(ID) + QString::fromLatin1(Suffix);
}

// The value as an integer, or false when it is missing or not a number.
bool ReadInteger(const QSettings& Settings, const QString& Name, int32_t& Value)
{
    // A missing value is told apart by returning false, so the caller can write its default back.
    if (!Settings.contains(Name))
        return false;
    bool ok = false;
    // A stored value that is not a number leaves Value untouched and returns false, so
    // LoadFromRegistry overwrites it with the current value.
    const int v = Settings.value(Name).toInt(&ok);
    if (ok)
        Value = v;
    return ok;
}

} // namespace

// Appends rather than replaces, so a second call duplicates every check; every built-in starts
// enabled with CanChangeEnable true, and a null Description falls back to the Name.
void TValidationSettingList::AddBuiltInSettings()
{
    for (const BuiltInCheck& check : BuiltInChecks) {
        TValidationSetting setting;
        setting.ID = check.ID;
        setting.Name = check.Name;
        setting._Type = check.Type;
        setting.Enabled = true;
        setting.Description = check.Description ? check.Description : check.Name;
        setting.Code = 0;
        setting.CanChangeType = check.CanChangeType;
        setting.CanChangeEnable = true;
        AddItem(setting);
    }
}

HRESULT TValidationSettingList::SetQuovaReport(IQuovaReport* Report)
{
    // Null is rejected and leaves any earlier host reference in place.
    if (!Report) {
        LogDebugMessage("tsv: Error in TValidationSettingList.SetQuovaReport call...");
        return E_INVALIDARG;
    }
    // The assignment takes one counted reference on Report and releases the one held before.
    FQuovaReport = TInterfaceRef<IQuovaReport>(Report);
    return S_OK;
}

// Stores its own copy of Setting; if allocation fails the failure is logged and the item is left
// out without telling the caller.
void TValidationSettingList::AddItem(const TValidationSetting& Setting)
{
    try {
        FSettingsList.push_back(std::make_unique<TValidationSetting>(Setting));
    } catch (...) {
        LogDebugMessage("tsv: Error in TValidationSettingList.AddItem call...");
    }
}

void TValidationSettingList::ClearValidationSettingList()
{
    FSettingsList.clear();
}

// Copies each setting into a new allocation, so later edits to one list never reach the other; the
// host report reference is not copied. Self-assignment returns early because clearing first would
// destroy the source. Always returns true.
bool TValidationSettingList::AssignValidationSettingList(const TValidationSettingList& Other)
{
    if (&Other == this)
        return true;
    ClearValidationSettingList();
    for (const auto& setting : Other.FSettingsList)
        AddItem(*setting);
    return true;
}

// Index is a list position, not a check ID; an index out of range gives null.
TValidationSetting* TValidationSettingList::GetValidationSetting(int32_t Index)
{
    if (Index < 0 || Index >= GetValidationSettingsCount())
        return nullptr;
    return FSettingsList[std::size_t(Index)].get();
}

// Linear search by check ID; null when no check has that ID.
TValidationSetting* TValidationSettingList::GetValidationSettingFromID(int32_t ID)
{
    for (const auto& setting : FSettingsList)
        if (setting->ID == ID)
            return setting.get();
    return nullptr;
}

// A stored value overrides the in-memory one, and a missing or non-numeric value is written back
// from memory, so after one load the store holds every changeable field. Fields that can't change
// are neither read nor written. A store that can't be opened keeps the in-memory values and still
// returns true; false comes only from a caught exception.
bool TValidationSettingList::LoadFromRegistry(const std::string& Key)
{
    try {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, SettingsOrganization, SettingsApplication);
        if (settings.status() != QSettings::NoError)
            return true;
        settings.beginGroup(QString::fromStdString(Key));
        for (const auto& setting : FSettingsList) {
            if (setting->CanChangeEnable) {
                const QString name = ValueName(setting->ID, "_Enabled");
                int32_t value = 0;
                if (ReadInteger(settings, name, value))
                    setting->Enabled = value != 0;
                else
                    settings.setValue(name, setting->Enabled ? 1 : 0);
            }
            if (setting->CanChangeType) {
                const QString name = ValueName(setting->ID, "_Type");
                int32_t value = 0;
                // The stored integer becomes the type as it stands.
                if (ReadInteger(settings, name, value))
                    setting->_Type = value;
                else
                    settings.setValue(name, setting->_Type);
            }
        }
        settings.endGroup();
        return true;
    } catch (...) {
        LogDebugMessage("tsv: Error in TValidationSettingList.LoadFromRegistry call...");
        return false;
    }
}

// Writes both fields of every check, changeable or not, then syncs so the values are written out
// before the call returns.
bool TValidationSettingList::SaveToRegistry(const std::string& Key)
{
    try {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, SettingsOrganization, SettingsApplication);
        settings.beginGroup(QString::fromStdString(Key));
        for (const auto& setting : FSettingsList) {
            settings.setValue(ValueName(setting->ID, "_Enabled"), setting->Enabled ? 1 : 0);
            settings.setValue(ValueName(setting->ID, "_Type"), setting->_Type);
        }
        settings.endGroup();
        settings.sync();
        return true;
    } catch (...) {
        LogDebugMessage("tsv: Error in TValidationSettingList.SaveToRegistry call...");
        return false;
    }
}

// The ID is zero-padded to three digits in front of the message, e.g. ID 7 with "Play timeout"
// gives "[007] Play timeout". An ID with no setting keeps the caller's ReportType; a known ID uses
// its configured type instead, and a disabled check drops the line but still returns S_OK.
HRESULT TValidationSettingList::Report(uint32_t Module, int32_t ReportType, const std::string& ReportMessage,
                                       int32_t ValidationID, int32_t StreamID)
{
    try {
        if (!FQuovaReport)
            return E_FAIL;
        // Room for "[", the up to 11 characters of a 32-bit int, "] " and the NUL.
        char id[16];
        std::snprintf(id, sizeof id, "[%.3d] ", ValidationID);
        const std::u16string text = Utf8ToUtf16(id + ReportMessage);
        const TValidationSetting* setting = GetValidationSettingFromID(ValidationID);
        if (!setting)
            return FQuovaReport->Report(Module, ReportType, text.c_str(), StreamID);
        if (!setting->Enabled)
            return S_OK;
        return FQuovaReport->Report(Module, setting->_Type, text.c_str(), StreamID);
    } catch (...) {
        LogDebugMessage("tsv: Error in TValidationSettingList.Report call...");
        return E_FAIL;
    }
}
