#include <QApplication>

#include <cstdio>

#include "FramescopeForm.h"
#include "TerminationSignals.h"
#include "ViewerHelp.h"
#include "WheelKeyFilter.h"

int main(int argc, char* argv[])
{
    // Answered before Qt starts, so they work without a display.
    if (argc == 2) {
        if (const auto text = ViewerOptionText(argv[1])) {
            std::fputs(text->c_str(), stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brelmont"));
    QApplication::setApplicationName(QStringLiteral("Framescope"));
    QApplication::setApplicationVersion(QStringLiteral(FRAMESCOPE_VERSION_TEXT));
    // Ties the windows to the desktop entry (its name and icon in the shell).
    QGuiApplication::setDesktopFileName(QStringLiteral(FRAMESCOPE_APP_ID));
    TWheelKeyFilter wheelKeys;
    app.installEventFilter(&wheelKeys);

    TFramescopeForm form;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        form.SetCommandLineFile(arguments.at(1));
    CloseOnTerminationSignals(&form);
    form.show();
    return app.exec();
}
