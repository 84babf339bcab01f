/*
 * Owns one dynamically loaded validation module and the interfaces taken from it.
 * LoadValidationModule first unloads any earlier module, loads the library and gets the control
 * interface from its exported entry. It then reads the module name, queries the report-set and the
 * optional reset interfaces, and hands the host's report sink to the module.
 * UnloadValidationModule releases the interfaces before the library handle they came from; the
 * destructor calls it, so destruction unloads.
 */
#include "TValidationModule.h"

#include "FileUtils.h"
#include "LogDebugMessage.h"
#include "Utf16Text.h"

// The sink is only stored here; it is wrapped and handed over during loading.
TValidationModule::TValidationModule(IQuovaReport* QuovaReport) : FHostReport(QuovaReport) {}

TValidationModule::~TValidationModule()
{
    if (!UnloadValidationModule())
        LogDebugMessage("Error in TValidationModule.Destroy - error calling UnloadValidationModule().");
}

bool TValidationModule::LoadValidationModule(const std::string& ValidationModuleFileName)
{
    try {
        if (!FileExists(ValidationModuleFileName))
            return false;
        // Clears the previous module, so a reload never holds two libraries at once.
        UnloadValidationModule();
        FValidationModuleFileName = ValidationModuleFileName;
        auto library = std::make_unique<DynamicLibrary>();
        if (!library->Load(ValidationModuleFileName)) {
            LogDebugMessage("Error in TValidationModule.LoadValidationModule - error loading validation module library.");
            return false;
        }
        const auto getQuovaControl = library->Function<GetQuovaControlFunc>(kGetQuovaControlName);
        if (!getQuovaControl) {
            LogDebugMessage("Error in TValidationModule.LoadValidationModule - error retrieving GetQuovaControl function.");
            return false;
        }
        IQuovaControl* control = nullptr;
        // Either a non-zero result or a null interface counts as failure.
        if (getQuovaControl(&control) != 0 || !control) {
            LogDebugMessage("Error in TValidationModule.LoadValidationModule - error retrieving QuovaControl interface.");
            return false;
        }
        // The library is kept only once the control interface exists; on each earlier return the
        // local unique_ptr destroys it.
        FValidationModuleHandle = std::move(library);
        FQuovaControl.Attach(control);
        FQuovaReport = TInterfaceRef<IQuovaReport>(FHostReport);

        const char16_t* name = nullptr;
        // Like the other interface calls here, a negative result means failure.
        if (FQuovaControl->GetModuleName(&name) < 0) {
            LogDebugMessage("Error in TValidationModule.LoadValidationModule - error retrieving Quova module name.");
            return false;
        }
        FValidationModuleName = Utf16ToUtf8(name);

        IQuovaReportSet* reportSet = nullptr;
        if (FQuovaControl->QueryInterface(IID_IQuovaReportSet, reinterpret_cast<void**>(&reportSet)) < 0 ||
            !reportSet) {
            LogDebugMessage("Error in TValidationModule.LoadValidationModule - error retrieving QuovaReportSet interface.");
            return false;
        }
        // A local reference: the report-set interface is needed only to hand over the sink and is
        // released when the function returns.
        TInterfaceRef<IQuovaReportSet> reportSetRef;
        reportSetRef.Attach(reportSet);

        IQuovaReset* reset = nullptr;
        // The reset interface is optional, so a failed query is not an error and FQuovaReset stays
        // empty.
        if (FQuovaControl->QueryInterface(IID_IQuovaReset, reinterpret_cast<void**>(&reset)) >= 0 && reset)
            FQuovaReset.Attach(reset);

        if (reportSetRef->SetQuovaReport(FQuovaReport.Get()) < 0) {
            LogDebugMessage("Error in TValidationModule.LoadValidationModule - error calling QuovaReportSet.SetQuovaReport.");
            return false;
        }
        return true;
    } catch (...) {
        LogDebugMessage("Error in TValidationModule.LoadValidationModule call...");
        return false;
    }
}

bool TValidationModule::UnloadValidationModule()
{
    try {
        FValidationModuleFileName.clear();
        FValidationModuleName.clear();
        // Interfaces go before the library handle, because their code lives in the library.
        FQuovaReset.Reset();
        FQuovaReport.Reset();
        FQuovaControl.Reset();
        FValidationModuleHandle.reset();
        return true;
    } catch (...) {
        return false;
    }
}
