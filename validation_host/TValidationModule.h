#pragma once
#include "DynamicLibrary.h"
#include "InterfaceRef.h"
#include "QuovaControlInterface.h"

#include <memory>
#include <string>

// One loaded validation module (".qvl"): the library, its control interface, its optional reset
// interface and the host's report sink handed to it. Unloads on destruction.
class TValidationModule {
public:
    explicit TValidationModule(IQuovaReport* QuovaReport);
    ~TValidationModule();
    TValidationModule(const TValidationModule&) = delete;
    TValidationModule& operator=(const TValidationModule&) = delete;

    // Loads the library, binds GetQuovaControl and hands the module the report sink.
    bool LoadValidationModule(const std::string& ValidationModuleFileName);
    bool UnloadValidationModule();

    const std::string& ValidationModuleFileName() const { return FValidationModuleFileName; }
    const std::string& ValidationModuleName() const { return FValidationModuleName; }
    IQuovaControl* QuovaControl() const { return FQuovaControl.Get(); }
    IQuovaReset* QuovaReset() const { return FQuovaReset.Get(); }

private:
    std::string FValidationModuleFileName;
    std::string FValidationModuleName;
    IQuovaReport* FHostReport; // the host's sink, which outlives this object
    std::unique_ptr<DynamicLibrary> FValidationModuleHandle;
    TInterfaceRef<IQuovaControl> FQuovaControl;
    TInterfaceRef<IQuovaReport> FQuovaReport;
    TInterfaceRef<IQuovaReset> FQuovaReset;
};
