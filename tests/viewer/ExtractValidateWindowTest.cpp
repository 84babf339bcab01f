// The real program under a virtual X server, driven with xdotool as a user would: open a
// transport stream, extract its AAC stream, validate it and save the report as PDF. Screenshots
// of the windows are kept in artifacts/.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "XdoTool.h"

using namespace xdo;

TEST(ExtractValidateWindow, ExtractsValidatesAndSavesThroughTheWindows)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
    XClient client;

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString ts = work.filePath(QStringLiteral("news.ts"));
    int code = -1;
    RunTool(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=128x96:rate=25:duration=2", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=2:sample_rate=44100", "-map", "0", "-map", "1", "-c:v", "mpeg2video", "-c:a",
         "aac", "-b:a", "96k", "-ac", "2", "-f", "mpegts", ts},
        &code);
    ASSERT_EQ(code, 0) << "ffmpeg could not make the transport stream";

    ViewerProcess viewer(work.filePath(QStringLiteral("config")), {ts},
                         {{QStringLiteral("TMPDIR"), work.path()}, // the default extraction folder
                          {QStringLiteral("FRAMESCOPE_NO_OPEN_REPORT"), QStringLiteral("1")}}); // no desktop application
    ASSERT_TRUE(viewer.Started());

    // The transport stream is offered for extraction: the AAC row is the second.
    const QString streams = WaitForWindow(QStringLiteral("^Extract Elementary Stream$"));
    ASSERT_FALSE(streams.isEmpty()) << "no stream window";
    Keys(streams, {"Down"});
    Screenshot(streams, QStringLiteral("extract_stream_window.png"));
    Keys(streams, {"Return"});

    const QString extracted = work.filePath(QStringLiteral("news_0000.aac"));
    const QString main = WaitForWindow(QStringLiteral("^Framescope\\(") + QRegularExpression::escape(extracted));
    ASSERT_FALSE(main.isEmpty()) << "the extracted stream was not opened";
    EXPECT_EQ(Title(main), "Framescope(" + extracted + ")");
    EXPECT_GT(QFileInfo(extracted).size(), 10000);
    Screenshot(main, QStringLiteral("extract_opened_stream.png"));

    // Tools > Validation: the File menu by its mnemonic, right to Tools, up to its last item.
    Keys(main, {"alt+f", "Right", "Up", "Return"});
    const QString validation = WaitForWindow(QStringLiteral("^Media Validation - "));
    ASSERT_FALSE(validation.isEmpty()) << "no validation window";
    EXPECT_EQ(Title(validation), "Media Validation - " + extracted + " [Sonaris]");

    // Start has the focus; once the run is over Save Report has it, and opens the save dialog.
    Keys(validation, {"space"});
    QString save;
    for (int i = 0; i < 60 && save.isEmpty(); ++i) {
        Keys(validation, {"space"});
        save = WaitForWindow(QStringLiteral("^Save Report$"), 10);
    }
    Screenshot(validation, QStringLiteral("validation_window.png"));
    ASSERT_FALSE(save.isEmpty()) << "no save dialog";
    const QString report = work.filePath(QStringLiteral("report.pdf"));
    Keys(save, {"ctrl+a"});
    Type(report);
    Keys(save, {"Return"});

    bool written = false;
    for (int i = 0; i < 600 && !written; ++i) {
        QFile file(report);
        written = file.open(QIODevice::ReadOnly) && file.readAll().trimmed().endsWith("%%EOF");
        if (!written)
            QThread::msleep(100);
    }
    EXPECT_TRUE(written) << "no PDF report";
    const QString text = RunTool(QStringLiteral("pdftotext"), {report, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("Sonaris"))) << text.left(400).toStdString();
    Screenshot(validation, QStringLiteral("validation_saved.png"));

    Keys(validation, {"Escape"});
    EXPECT_TRUE(WaitUntilGone(QStringLiteral("^Media Validation - "))) << "the validation window stays open";
    viewer.Finish();
    EXPECT_TRUE(QFileInfo::exists(work.filePath(QStringLiteral("config/Brelmont/Framescope.conf"))));
}
