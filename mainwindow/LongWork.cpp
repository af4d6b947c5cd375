// SPDX-License-Identifier: MIT
#include "LongWork.h"

#include "InputHold.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>

namespace tivor::mainwindow {

namespace {

// The busy pointer while it lives.
class BusyPointer {
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. The
    // destructor sees to that on every way out, and copying is ruled out because a copy would
    // restore twice.
    BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

WorkEnd RunLongWork(QWidget* window, const QString& label, const QString& tooLate,
                    const exchange::Job::Work& work) {
    exchange::Job job(work);
    const bool cancellable = !tooLate.isEmpty();
    // An empty button text gives a dialog without a Cancel button. The range 0 to 0 shows a bar
    // that only moves, until the first progress report sets a real total.
    QProgressDialog progress(label, cancellable ? QStringLiteral("Cancel") : QString(), 0, 0,
                             window);
    progress.setWindowTitle(window->windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    QObject::connect(&job, &exchange::Job::Progressed, &progress,
                     [&](qulonglong done, qulonglong total) {
                         progress.setMaximum(int(qMin<qulonglong>(total, INT_MAX)));
                         progress.setValue(int(qMin<qulonglong>(done, INT_MAX)));
                     });
    // The dialog stays until the work has ended, and says what a Cancel did.
    QObject::disconnect(&progress, &QProgressDialog::canceled, &progress, &QProgressDialog::cancel);
    WorkEnd end;
    auto cancel = [&] {
        if (!cancellable) return;
        // Cancel is asked for before TooLate is read, so the label tells how this request turned
        // out.
        job.Cancel();
        if (job.TooLate()) {
            end.tooLate = true;
            progress.setLabelText(tooLate);
        } else {
            progress.setLabelText(QStringLiteral("Cancelling\u2026"));
        }
        if (auto* button = progress.findChild<QPushButton*>()) button->setEnabled(false);
    };
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, cancel);
    QEventLoop loop;
    // Escape closes a dialog without its Cancel: it cancels, and the dialog comes back.
    QObject::connect(&progress, &QDialog::rejected, &progress, [&] {
        cancel();
        // Once the loop has ended, a rejected dialog must stay closed.
        if (loop.isRunning()) progress.show();
    });
    // Queued, so that quit is delivered inside the loop: work that finishes before exec begins
    // would otherwise call quit too early, and the loop would never end.
    QObject::connect(&job, &exchange::Job::Finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    windowing::InputHold hold(window);
    BusyPointer busy;
    job.Start();
    progress.show();
    loop.exec();
    end.cancelled = job.Cancelled();
    return end;
}

}  // namespace tivor::mainwindow
