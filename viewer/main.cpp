#include <QApplication>

#include "FramescopeForm.h"
#include "TerminationSignals.h"
#include "WheelKeyFilter.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brelmont"));
    QApplication::setApplicationName(QStringLiteral("Framescope"));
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
