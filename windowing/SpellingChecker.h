// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

class Hunspell;
class QThread;

namespace tivor::windowing {

// The words the user accepts besides the checkers' dictionaries: the personal word list,
// kept in a file beside the settings and read when the first box is checked, and the words
// ignored until the program ends. Shared by every box and language while any checks.
//
// State: personal_ is the list as read and added to; ignored_ this run's ignored words.
class AcceptedWords : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<AcceptedWords> Shared();
    // The personal word list's file (UTF-8, one word a line).
    static QString PersonalFile();

    bool Accepts(const QString& word) const {
        return personal_.contains(word) || ignored_.contains(word);
    }
    // Into the personal list and its file; false, with the reason in *error, when the file
    // cannot be written (the word is then accepted for this run only).
    bool Add(const QString& word, QString* error);
    void Ignore(const QString& word);

signals:
    void Added(const QString& word);  // by Add or Ignore

private:
    AcceptedWords();
    QSet<QString> personal_;
    QSet<QString> ignored_;
};

// One language's checker (a dictionary's .aff and .dic pair), shared by the boxes that check
// that language. The dictionary is read on a thread of its own; until it is in, and when no
// dictionary for the language is found, every word is accepted.
class SpellingChecker : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<SpellingChecker> For(const QString& language);
    ~SpellingChecker() override;

    bool Ready() const { return hunspell_ != nullptr; }
    // Whether the word is left unmarked: the dictionary or the user accepts it, or it cannot
    // be checked (too long, or with characters the dictionary cannot hold).
    bool Accepts(const QString& word) const;
    // The dictionary's suggestions, best first.
    QStringList Suggestions(const QString& word) const;
    AcceptedWords& Accepted() const { return *accepted_; }

signals:
    void Loaded();  // the dictionary is in

private:
    explicit SpellingChecker(const QString& language);
    // The word in the dictionary's encoding; empty when it cannot be written in it.
    std::string Encoded(const QString& word) const;
    QString Decoded(const std::string& bytes) const;

    // Opens and closes hunspell's dictionaries one at a time (see the .cpp).
    struct Close {
        void operator()(Hunspell* dictionary) const;
    };
    using Dictionary = std::unique_ptr<Hunspell, Close>;
    static Dictionary Open(const std::string& aff, const std::string& dic);

    std::shared_ptr<AcceptedWords> accepted_ = AcceptedWords::Shared();
    Dictionary hunspell_;        // the dictionary once read (null before, and when none was found)
    QThread* loader_ = nullptr;  // the thread reading it, while it runs
    bool utf8_ = true;           // the dictionary takes UTF-8 words
    QByteArray encoding_;        // else the encoding it takes (its .aff's SET line)
};

// The folders searched for LANGUAGE.aff and LANGUAGE.dic, first match taken: the
// program's own hunspell folder (where the Windows build ships them), then the system's.
QStringList SpellingFolders();
// For tests: these folders alone from now on (empty: the usual ones again).
void SetSpellingFolders(const QStringList& folders);

}  // namespace tivor::windowing
