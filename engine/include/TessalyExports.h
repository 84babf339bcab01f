#pragma once
#include "tessaly.h"

#include <string>
#include <type_traits>

// The engine library's exports, bound by name: one table for every client that loads the library
// at run time (the plug-in, framescope-cli, the tests). Lookup maps an export's name to its address
// (null when the library lacks it), so this header needs no loader of its own.
struct TessalyExports {
    InitializeValidator_fn InitializeValidator = nullptr;
    ResetValidator_fn ResetValidator = nullptr;
    UninitializeValidator_fn UninitializeValidator = nullptr;
    AddData_fn AddData = nullptr;
    GetInitialParameters_fn GetInitialParameters = nullptr;
    GetDecodedFramesCount_fn GetDecodedFramesCount = nullptr;
    GetParsedFramesCount_fn GetParsedFramesCount = nullptr;
    GetCorruptedFramesCount_fn GetCorruptedFramesCount = nullptr;
    GetTotalFramesWithErrorsCount_fn GetTotalFramesWithErrorsCount = nullptr;
    GetCorruptedFramesReport_fn GetCorruptedFramesReport = nullptr;
    GetValidationParameterState_fn GetValidationParameterState = nullptr;
    SetValidationParameterState_fn SetValidationParameterState = nullptr;
    // Later than the others: an engine without it still validates, its entries without reasons.
    GetCorruptedFrameReason_fn GetCorruptedFrameReason = nullptr;

    // Binds every export in the order above and returns the first required one the library lacks
    // (empty when none is missing); the reasons are required only when RequireReasons is set.
    template <typename Lookup>
    std::string Bind(Lookup&& lookup, bool RequireReasons)
    {
        std::string missing;
        const auto bind = [&](auto& slot, const char* name, bool required) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(lookup(name));
            if (slot == nullptr && required && missing.empty())
                missing = name;
        };
        bind(InitializeValidator, "InitializeValidator", true);
        bind(ResetValidator, "ResetValidator", true);
        bind(UninitializeValidator, "UninitializeValidator", true);
        bind(AddData, "AddData", true);
        bind(GetInitialParameters, "GetInitialParameters", true);
        bind(GetDecodedFramesCount, "GetDecodedFramesCount", true);
        bind(GetParsedFramesCount, "GetParsedFramesCount", true);
        bind(GetCorruptedFramesCount, "GetCorruptedFramesCount", true);
        bind(GetTotalFramesWithErrorsCount, "GetTotalFramesWithErrorsCount", true);
        bind(GetCorruptedFramesReport, "GetCorruptedFramesReport", true);
        bind(GetValidationParameterState, "GetValidationParameterState", true);
        bind(SetValidationParameterState, "SetValidationParameterState", true);
        bind(GetCorruptedFrameReason, "GetCorruptedFrameReason", RequireReasons);
        return missing;
    }
};
