/*
 * Copies one demultiplexed stream to a file. It allocates a transfer buffer, creates the file and
 * starts the demultiplexer on the stream, then reads and writes pieces until ReadData returns 0, a
 * write fails or Progress declines. Once started, the demultiplexer is stopped and the file closed
 * before the result is settled, and a close failure or a failed delivery only replaces a Completed
 * result.
 */
#include "DemuxStreamCopy.h"

#include "LogDebugMessage.h"
#include "QVDemuxEx.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

namespace {

constexpr int32_t PieceSize = 10485760;

} // namespace

TDemuxCopyResult CopyDemuxedStreamToFile(TQVDemuxEx& Demux, int32_t Index, const std::string& FileName,
                                         const std::function<bool(int64_t Size)>& Progress, int& SystemError)
{
    SystemError = 0;
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[PieceSize]);
    if (!piece) {
        LogDebugMessage("vld: Error in TQvDemuxStreamForm.btnDemuxAndLoadClick - cannot allocate buffer.\r\n");
        return TDemuxCopyResult::CannotAllocate;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(FileName.c_str(), "wb"), &std::fclose);
    if (!out) {
        SystemError = errno;
        return TDemuxCopyResult::CannotCreate;
    }
    Demux.StartDemultiplexingStream(Index);
    TDemuxCopyResult result = TDemuxCopyResult::Completed;
    int64_t size = 0;
    for (;;) {
        // 0 means the demultiplexer has no more bytes: the stream ended or delivery stopped.
        const int32_t n = Demux.ReadData(piece.get(), PieceSize);
        if (n == 0)
            break;
        // Flushed piece by piece, so a full disk shows at the piece that did not fit.
        if (std::fwrite(piece.get(), 1, std::size_t(n), out.get()) != std::size_t(n) || std::fflush(out.get()) != 0) {
            SystemError = errno;
            LogDebugMessage("vld: Error in TQvDemuxStreamForm.btnDemuxAndLoadClick - cannot write demultiplexed data.\r\n");
            result = TDemuxCopyResult::CannotWrite;
            break;
        }
        size += n;
        if (Progress && !Progress(size)) {
            result = TDemuxCopyResult::Canceled;
            break;
        }
    }
    Demux.StopDemultiplexing();
    // release() hands the file to this explicit fclose so its result can be checked and the
    // deleter does not close it a second time.
    if (std::fclose(out.release()) != 0 && result == TDemuxCopyResult::Completed) {
        SystemError = errno;
        result = TDemuxCopyResult::CannotWrite;
    }
    // Checked last, so a cancel or a write error keeps its own result.
    if (result == TDemuxCopyResult::Completed && Demux.LastDeliveryFailed())
        result = TDemuxCopyResult::DeliveryFailed;
    return result;
}
