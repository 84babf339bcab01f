#pragma once
#include "InterfaceRef.h"
#include "QuovaControlInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One numbered check: the report type its lines get and whether they are reported at all.
struct TValidationSetting {
    int32_t ID = 0;
    std::string Name;
    int32_t _Type = REPORT_TYPE_INFO;
    bool Enabled = true;
    std::string Description;
    int32_t Code = 0;
    bool CanChangeType = false;
    bool CanChangeEnable = true;
};

// The settings store of the plug-in (per user).
inline constexpr const char* SettingsOrganization = "Brelmont";
inline constexpr const char* SettingsApplication = "Quova";
inline constexpr const char* SonarisSettingsKey = "Modules/Sonaris";
inline constexpr const char* ValidationSettingsKey = "Modules/Sonaris/ValidationSettings";

// The checks of the plug-in and the single path of its report lines to the host: each line gets
// its check's bracketed ID and configured type; lines of disabled checks are dropped.
class TValidationSettingList {
public:
    TValidationSettingList() = default;
    TValidationSettingList(const TValidationSettingList&) = delete;
    TValidationSettingList& operator=(const TValidationSettingList&) = delete;

    HRESULT SetQuovaReport(IQuovaReport* Report);
    void AddItem(const TValidationSetting& Setting);
    void ClearValidationSettingList();
    bool AssignValidationSettingList(const TValidationSettingList& Other);
    int32_t GetValidationSettingsCount() const { return int32_t(FSettingsList.size()); }
    TValidationSetting* GetValidationSetting(int32_t Index);
    TValidationSetting* GetValidationSettingFromID(int32_t ID);

    // Key: a settings group such as ValidationSettingsKey.
    bool LoadFromRegistry(const std::string& Key);
    bool SaveToRegistry(const std::string& Key);

    HRESULT Report(uint32_t Module, int32_t ReportType, const std::string& ReportMessage, int32_t ValidationID,
                   int32_t StreamID);

    // The built-in checks in their order.
    void AddBuiltInSettings();

private:
    std::vector<std::unique_ptr<TValidationSetting>> FSettingsList;
    TInterfaceRef<IQuovaReport> FQuovaReport;
};

