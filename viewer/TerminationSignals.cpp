/*
 * Turns termination signals into an ordinary window close. The handler writes one byte into one
 * end of a local socket pair. A notifier on the other end wakes the event loop, which reads the
 * byte and closes Window. Only the first successful call installs anything.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the event loop picks the byte up.
void OnSignal(int Signal)
{
    const char byte = char(Signal);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
}

} // namespace

void CloseOnTerminationSignals(QWidget* Window)
{
    if (SignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        return;
    // The notifier is a child of Window, so it and its connection end with the window.
    auto* notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, Window);
    QObject::connect(notifier, &QSocketNotifier::activated, Window, [Window] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(SignalPipe[1], &byte, 1);
        Window->close();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
