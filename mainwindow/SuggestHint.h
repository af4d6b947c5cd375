// SPDX-License-Identifier: MIT
#pragma once

#include "Listing.h"
#include "Suggest.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QLabel;
class QLineEdit;

namespace tivor::mainwindow {

// "Did you mean" after the status bar's count when a term lists nothing: up to three words of
// the dictionary nearest to it, each a link, and Ctrl+1 to Ctrl+3 for them from the keyboard,
// which put the word in the search box. The panel shows rich text only while it offers them. Worked
// out after the list has been painted (a zero timer, stopped by the next key); the words it
// compares with are made on a thread of their own when first wanted, and again whenever the
// listing's index changes after that.
//
// State: term_ is the term that listed nothing, empty while the hint is not wanted; index_
// and meanings_ the index of the listing shown and whether its search looked in the meanings;
// words_ the words compared with, made from words_->Index(); offered_ the words the hint
// shows; used_ is set once a hint has been wanted. The builder thread, while building_, makes
// words from the index it was given; it hands them over in built_ under builtLock_ and asks
// for TakeBuilt; stop_ tells it the window is going.
class SuggestHint : public QObject {
    Q_OBJECT
public:
    // panel: the status bar's one panel, which shows the count.
    SuggestHint(QLabel* panel, QLineEdit* search, QObject* parent);
    ~SuggestHint() override;

    // The panel has just been given the count of `listing` for `term`: the hint goes, and
    // comes back after the paint when nothing is listed.
    void Offer(const QString& term, const store::Listing& listing);
    // The hint goes, the count stays, plain: before the window adds a note to the count.
    void Withdraw();

private:
    void Show();
    // Whether words_ are made from the listing's index, with its meanings' words when searched.
    bool Current() const;
    void StartBuild();
    Q_INVOKABLE void TakeBuilt();
    void Take(int which);

    QLabel* panel_;
    QLineEdit* search_;
    QTimer after_;  // a zero timer: runs once the list has been painted
    QString term_;
    std::shared_ptr<const store::WordIndex> index_;
    bool meanings_ = false;
    std::shared_ptr<const store::SuggestWords> words_;
    std::vector<QString> offered_;
    QString count_;  // the panel's plain text before the hint was added to it
    bool used_ = false;

    std::thread builder_;
    bool building_ = false;
    std::mutex builtLock_;
    std::shared_ptr<const store::SuggestWords> built_;  // under builtLock_
    std::atomic<bool> stop_{false};
};

}  // namespace tivor::mainwindow
