// The stream extraction window over a transport stream made with FFmpeg (MPEG-2 video and AAC),
// through LoadFileForDemux and through the viewer's opening of a file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "FrameListView.h"
#include "FramescopeForm.h"
#include "LoadFileForDemux.h"
#include "ModalScript.h"
#include "ProcessingForm.h"
#include "QvDemuxStreamForm.h"
#include "ViewerTestSupport.h"

using namespace viewer_test;

namespace {

// The category value that the tests pass to LoadFileForDemux to ask for the AAC stream.
constexpr int32_t AacCategory = 1022;

// One transport stream for the whole test program: video first, then AAC.
const std::string& TransportStream()
{
    // Static, so the folder and the file last until the test program ends and ffmpeg runs only
    // once.
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string file = dir.path().toStdString() + "/news.ts";
        // Two seconds of a 128x96 test picture plus a 440 Hz stereo sine in AAC at 96 kbit/s. The
        // video is mapped first, so row 0 of the stream list is the video and row 1 the audio.
        const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=128x96:rate=25:duration=2 "
                                    "-f lavfi -i sine=frequency=440:duration=2:sample_rate=44100 -map 0 -map 1 "
                                    "-c:v mpeg2video -c:a aac -b:a 96k -ac 2 -f mpegts '" + file + "'";
        // An empty path means ffmpeg failed; SetUp turns this into a failure of each test.
        return std::system(command.c_str()) == 0 ? file : std::string();
    }();
    return path;
}

class DemuxStreamFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_FALSE(TransportStream().empty()) << "ffmpeg could not make the transport stream";
        ASSERT_TRUE(out.isValid());
        // The trailing slash lets file names be appended directly.
        folder = out.path().toStdString() + "/";
    }
    // LoadFileForDemux with the stream window answered by Handler.
    bool Extract(std::function<void(TQvDemuxStreamForm*)> handler)
    {
        // The handler is queued so that it answers the stream window shown during the call below.
        script.Then(std::move(handler));
        // savedFolder is reset to folder at every call and passed as an in/out argument; written,
        // canceled and partial receive the outcome.
        return LoadFileForDemux(TransportStream(), AacCategory, written, canceled, savedFolder = folder, partial,
                                nullptr, FRAMESCOPE_BIN_DIR);
    }

    QTemporaryDir out;
    std::string folder, savedFolder, written;
    bool canceled = false, partial = false;
    ModalScript script;
};

TEST_F(DemuxStreamFormTest, ListsTheStreamsAndProposesTheFirstFreeName)
{
    // First round: nothing there yet; second round: _0000 and _0001 exist.
    for (const char* proposal : {"news_0000.aac", "news_0002.aac"}) {
        struct {
            int rows = 0;
            QString video, audio;
            bool videoEnabled = true, audioEnabled = false;
            QString videoName, audioName;
        } seen;
        // The values are copied into seen and checked after the window has closed.
        ASSERT_TRUE(Extract([&](TQvDemuxStreamForm* form) {
            QTableWidget* list = form->ListViewStreamInfo;
            seen.rows = list->rowCount();
            seen.video = list->item(0, 2)->text();
            seen.audio = list->item(1, 2)->text();
            list->selectRow(0);
            // With the video row selected, the button is disabled, yet a .m2v name is still
            // proposed.
            seen.videoEnabled = form->btnDemuxAndLoad->isEnabled();
            seen.videoName = form->leOutputFileName->text();
            list->selectRow(1);
            seen.audioEnabled = form->btnDemuxAndLoad->isEnabled();
            seen.audioName = form->leOutputFileName->text();
            QTest::mouseClick(form->btnCancel, Qt::LeftButton);
        }));
        EXPECT_EQ(seen.rows, 2);
        EXPECT_EQ(seen.video, "MPEG-2 video");
        EXPECT_EQ(seen.audio, "AAC audio");
        EXPECT_FALSE(seen.videoEnabled);
        EXPECT_EQ(seen.videoName.toStdString(), folder + "news_0000.m2v");
        EXPECT_TRUE(seen.audioEnabled);
        EXPECT_EQ(seen.audioName.toStdString(), folder + proposal);
        EXPECT_TRUE(canceled);
        EXPECT_TRUE(written.empty());
        EXPECT_EQ(savedFolder, folder); // a cancelled window keeps the folder
        // After the first round these two files exist, so the second round must propose the next
        // free number, _0002.
        std::ofstream(folder + "news_0000.aac") << "x";
        std::ofstream(folder + "news_0001.aac") << "x";
    }
}

TEST_F(DemuxStreamFormTest, ExtractsTheAacStreamAsAdts)
{
    ASSERT_TRUE(Extract([](TQvDemuxStreamForm* form) {
        form->ListViewStreamInfo->selectRow(1);
        QTest::mouseClick(form->btnDemuxAndLoad, Qt::LeftButton);
    }));
    EXPECT_FALSE(canceled);
    EXPECT_FALSE(partial);
    EXPECT_EQ(written, folder + "news_0000.aac");
    EXPECT_EQ(savedFolder, folder);
    std::ifstream in(written, std::ios::binary);
    unsigned char head[2] = {};
    in.read(reinterpret_cast<char*>(head), 2);
    // An ADTS header starts with twelve set bits: 0xFF, then F in the upper nibble.
    EXPECT_EQ(head[0], 0xFF);
    EXPECT_EQ(head[1] & 0xF0, 0xF0);
    // At 96 kbit/s, two seconds of audio come to about 24000 bytes, so more than 10000 shows that
    // the whole stream was written rather than a stub.
    EXPECT_GT(GetFileSize(written), 10000);
}

TEST_F(DemuxStreamFormTest, AFailedWriteIsToldAndNotHandedOn)
{
    // Files of this process may not grow past 4 KiB for a while: the extraction's writes fail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString told;
    const bool shown = Extract([&](TQvDemuxStreamForm* form) {
        form->ListViewStreamInfo->selectRow(1);
        // The message-box answer is queued before the click, so it is in place when the box opens
        // during the extraction.
        script.Then<QMessageBox>([&](QMessageBox* box) {
            told = box->text();
            box->accept();
        });
        QTest::mouseClick(form->btnDemuxAndLoad, Qt::LeftButton);
        // The window stays open after the message; the user gives up.
        EXPECT_TRUE(form->isVisible());
        QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    });
    // The limit is lifted before the first ASSERT, so a failure cannot leave the process capped.
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(shown);
    // The message names the target file and says that the incomplete file was removed. The result
    // then counts as cancelled, with nothing handed on and no file left behind.
    EXPECT_TRUE(told.startsWith(QString::fromStdString("Cannot write the file " + folder + "news_0000.aac"))) << told.toStdString();
    EXPECT_TRUE(told.contains("incomplete file was removed")) << told.toStdString();
    EXPECT_TRUE(canceled);
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(FileExists(folder + "news_0000.aac"));
}

class ViewerExtractionTest : public DemuxStreamFormTest {
protected:
    void SetUp() override
    {
        DemuxStreamFormTest::SetUp();
        // The settings are cleared and DemuxFolder is pointed at this test's folder, so the
        // extraction proposes names there.
        ClearSettings();
        QSettings("Brelmont", "Framescope").setValue("DemuxFolder", QString::fromStdString(folder));
        form = std::make_unique<TFramescopeForm>();
        form->SetProgramFolder(FRAMESCOPE_BIN_DIR "/");
        // Every message box is recorded and answered No without being shown; the tests expect
        // none.
        form->SetMessageBoxHook([this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::No;
        });
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override { form.reset(); }

    std::unique_ptr<TFramescopeForm> form;
    QStringList messages;
};

TEST_F(ViewerExtractionTest, OpensTheExtractedStreamOrNothingWhenCancelled)
{
    // Cancelling the stream window must open nothing and ask no open-anyway question.
    script.Then<TQvDemuxStreamForm>([](TQvDemuxStreamForm* stream) { QTest::mouseClick(stream->btnCancel, Qt::LeftButton); });
    form->OpenMediaFile(TransportStream());
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(form->FileName().empty());
    EXPECT_TRUE(messages.isEmpty()) << "no open-anyway question after a cancelled extraction";

    script.Then<TQvDemuxStreamForm>([](TQvDemuxStreamForm* stream) {
        stream->ListViewStreamInfo->selectRow(1);
        QTest::mouseClick(stream->btnDemuxAndLoad, Qt::LeftButton);
    });
    form->OpenMediaFile(TransportStream());
    // The cancelled first round wrote nothing, so this extraction takes the first name, _0000.
    EXPECT_EQ(form->FileName(), folder + "news_0000.aac");
    EXPECT_GT(form->ListView1->model()->rowCount(), 0);
    EXPECT_EQ(form->windowTitle().toStdString(), "Framescope(" + folder + "news_0000.aac)");
    EXPECT_TRUE(messages.isEmpty());

    // Cancel in the progress window: what was copied is opened, and the title says it is partial.
    script.Then<TQvDemuxStreamForm>([](TQvDemuxStreamForm* stream) {
        stream->ListViewStreamInfo->selectRow(1);
        // The zero-interval timer fires once the event loop runs inside the synchronous
        // btnDemuxAndLoadClick call. It polls until the progress window exists, clicks its Cancel,
        // then stops. The timer outlives every firing because the call returns only after it has
        // been used.
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&cancel] {
            if (ProcessingForm()) {
                QTest::mouseClick(ProcessingForm()->btnCancel, Qt::LeftButton);
                cancel.stop();
            }
        });
        cancel.start(0);
        stream->btnDemuxAndLoadClick();
    });
    form->OpenMediaFile(TransportStream());
    // _0000 already exists, so the partial copy goes to _0001, is opened, and gets its own title.
    EXPECT_EQ(form->FileName(), folder + "news_0001.aac");
    EXPECT_EQ(form->windowTitle().toStdString(),
              "Framescope(" + folder + "news_0001.aac) [partial: extraction cancelled]");
    // The progress window is gone once the open has returned.
    EXPECT_EQ(ProcessingForm(), nullptr);
}

} // namespace
