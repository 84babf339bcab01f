#pragma once
#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace viewer_test {

// Answers the modal windows a test opens, in order: each new modal window of the class the next
// handler wants gets that handler, run from the event loop that window's exec runs. A modal window nobody answers fails
// the test and is closed after a minute (time enough for a handler's own work, an extraction say, on a slow machine),
// so a test never waits for ever.
class ModalScript {
public:
    using Handler = std::function<void(QWidget* Window)>;
    struct Step {
        std::function<bool(QWidget*)> Wants;
        Handler Answer;
    };

    ModalScript()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    template <typename Window>
    void Then(std::function<void(Window*)> handler)
    {
        handlers_.push_back({[](QWidget* w) { return qobject_cast<Window*>(w) != nullptr; },
                             [handler](QWidget* w) { handler(qobject_cast<Window*>(w)); }});
    }
    bool Done() const { return handlers_.empty(); }

private:
    void Poll()
    {
        QWidget* window = QApplication::activeModalWidget();
        seen_.removeAll(QPointer<QWidget>());
        if (window && (handlers_.empty() || seen_.contains(window) || !handlers_.front().Wants(window))) {
            if (window != unanswered_) {
                unanswered_ = window;
                since_.start();
            } else if (since_.elapsed() > 60000) {
                ADD_FAILURE() << "modal window '" << window->windowTitle().toStdString()
                              << "' left unanswered for a minute";
                window->close();
            }
            return;
        }
        unanswered_ = nullptr;
        if (!window)
            return;
        seen_.append(window);
        Handler handler = std::move(handlers_.front().Answer);
        handlers_.pop_front();
        QPointer<QWidget> guarded(window);
        // Run outside the timer's slot, so the handler may open modal windows of its own.
        QTimer::singleShot(0, [handler, guarded] {
            if (guarded)
                handler(guarded);
        });
    }

    QTimer timer_;
    std::deque<Step> handlers_;
    QList<QPointer<QWidget>> seen_; // windows already answered, while they live
    QPointer<QWidget> unanswered_;
    QElapsedTimer since_;
};

} // namespace viewer_test
