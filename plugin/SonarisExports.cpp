#include "LogDebugMessage.h"
#include "QuovaControlInterface.h"
#include "Sonaris.h"

#include <new>

// The module's one export: a new, independent module object per call.
extern "C" __attribute__((visibility("default"))) HRESULT GetQuovaControl(IQuovaControl** control)
{
    if (!control)
        return -1;
    *control = nullptr;
    try {
        TSonaris* sonaris = new TSonaris();
        sonaris->AddRef();
        *control = sonaris;
        return 0;
    } catch (...) {
        *control = nullptr;
        LogDebugMessage("tsv: Error in GetQuovaControl - cannot load Sonaris module.");
        return -1;
    }
}
