#pragma once
#include "QuovaControlInterface.h"

#include <atomic>
#include <cstdint>

// The base of a host's report sink: it answers for IQuovaReport and counts the modules'
// references, but lives as long as its owner, which outlives the modules it hands it to.
class TQuovaReportSink : public IQuovaReport {
public:
    HRESULT QueryInterface(const GUID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IQuovaReport) {
            *object = static_cast<IQuovaReport*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++FRefCount; }
    uint32_t Release() override { return --FRefCount; }

protected:
    ~TQuovaReportSink() = default;

private:
    std::atomic<uint32_t> FRefCount{0};
};
