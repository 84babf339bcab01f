#pragma once

class QWidget;

// SIGTERM, SIGINT and SIGHUP close Window as the user would, so the open document is released and
// the settings are written before the program ends.
void CloseOnTerminationSignals(QWidget* Window);
