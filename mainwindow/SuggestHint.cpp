// SPDX-License-Identifier: MIT
#include "SuggestHint.h"

#include "CorePool.h"
#include "Fold.h"

#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

namespace tivor::mainwindow {

namespace {

constexpr int kOffered = 3;

}  // namespace

SuggestHint::SuggestHint(QLabel* panel, QLineEdit* search, QObject* parent)
    : QObject(parent), panel_(panel), search_(search) {
    after_.setSingleShot(true);
    after_.setInterval(0);
    connect(&after_, &QTimer::timeout, this, &SuggestHint::Show);
    // Later, not inside the panel's own handling of the click: the new list sets its text.
    connect(panel_, &QLabel::linkActivated, this, [this](const QString& link) {
        QMetaObject::invokeMethod(
            this, [this, which = link.toInt()] { Take(which); }, Qt::QueuedConnection);
    });
    // Ctrl and a digit: no text box of the window takes them on any platform.
    for (int i = 0; i < kOffered; ++i) {
        auto* key =
            new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), panel_->window());
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, i] { Take(i); });
    }
}

SuggestHint::~SuggestHint() {
    stop_ = true;
    if (builder_.joinable()) builder_.join();
}

void SuggestHint::Offer(const QString& term, const store::Listing& listing) {
    after_.stop();
    // The count just set is plain text again, as the status bar always shows it.
    offered_.clear();
    panel_->setTextFormat(Qt::PlainText);
    index_ = listing.index;
    meanings_ = listing.meanings;
    // Words made for an index gone from the list would keep it alive.
    if (words_ && words_->Index() != index_.get()) words_.reset();
    term_ = !term.isEmpty() && index_ && listing.size() == 0 ? term : QString();
    if (!term_.isEmpty()) after_.start();
    // Once the hint has been wanted, a change of the words makes them again at once, so that
    // the next term that lists nothing does not wait for them.
    else if (used_ && !Current())
        StartBuild();
}

void SuggestHint::Withdraw() {
    after_.stop();
    term_.clear();
    if (offered_.empty()) return;
    offered_.clear();
    panel_->setTextFormat(Qt::PlainText);
    panel_->setText(count_);
}

bool SuggestHint::Current() const {
    return words_ && words_->Index() == index_.get() &&
           words_->WithMeanings() == (meanings_ && index_->HasMeanings());
}

void SuggestHint::Show() {
    // Once, whichever comes first: the timer, or words made meanwhile.
    after_.stop();
    if (term_.isEmpty() || !offered_.empty()) return;
    used_ = true;
    if (!Current()) {
        StartBuild();
        return;
    }
    const std::vector<QByteArray> found =
        store::NearestWords(*words_, store::FoldKey(term_), kOffered);
    if (found.empty()) return;
    QStringList links;
    for (const QByteArray& word : found) {
        offered_.push_back(QString::fromUtf8(word));
        links << QStringLiteral("<a href=\"%1\">%2</a>")
                     .arg(offered_.size() - 1)
                     .arg(offered_.back().toHtmlEscaped());
    }
    // The count as it was set, its spaces kept, then the links.
    count_ = panel_->text();
    panel_->setTextFormat(Qt::RichText);
    panel_->setText(QStringLiteral("<span style=\"white-space:pre\">%1 \u2013 did you mean "
                                   "%2?</span>")
                        .arg(panel_->text().toHtmlEscaped(), links.join(QStringLiteral(", "))));
}

void SuggestHint::StartBuild() {
    if (building_) return;  // TakeBuilt looks again
    if (builder_.joinable()) builder_.join();
    building_ = true;
    builder_ = std::thread([this, index = index_, meanings = meanings_] {
        // The user waits for these: every core, without taking the window's searches' turn.
        store::CorePool::OwnThreads own;
        auto words = store::SuggestWords::Build(index, meanings, &stop_);
        {
            std::lock_guard<std::mutex> lock(builtLock_);
            built_ = std::move(words);
        }
        // By name: see frmMain::Load.
        QMetaObject::invokeMethod(this, "TakeBuilt", Qt::QueuedConnection);
    });
}

void SuggestHint::TakeBuilt() {
    building_ = false;
    builder_.join();
    {
        std::lock_guard<std::mutex> lock(builtLock_);
        words_ = std::move(built_);
    }
    if (words_ && words_->Index() != index_.get()) words_.reset();
    if (!term_.isEmpty() && offered_.empty() && !after_.isActive())
        Show();
    else if (index_ && !Current())
        StartBuild();  // the words changed while these were made
}

void SuggestHint::Take(int which) {
    if (which < 0 || std::size_t(which) >= offered_.size()) return;
    const QString word = offered_[std::size_t(which)];
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->setText(word);
}

}  // namespace tivor::mainwindow
