// SPDX-License-Identifier: MIT
#pragma once

// What the suggestions are measured beside: hunspell's own, and a symmetric-delete index.

#include "Suggest.h"

#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace tivor::bench {

// hunspell's pipe (`hunspell -a -d en_US`), started once; Started is false when it is not
// installed.
class Hunspell {
public:
    Hunspell();
    ~Hunspell();
    bool Started() const { return started_; }
    // Its suggestions for the term's first word, best first; none for a word it knows.
    QStringList Suggest(const QString& term);

private:
    QProcess process_;
    bool started_ = false;
};

// Every deletion of up to two characters from the first seven of each word, hashed and
// sorted, so that a term's own deletions find the words one or two edits away (the usual
// symmetric-delete index, here over the same words as ours), each checked by the edit table.
//
// State: words_ the words indexed (each as code points), deletes_ the (hash of a deletion,
// word) pairs in hash order; buildSeconds_ the time the index took.
class SymmetricDelete {
public:
    explicit SymmetricDelete(const store::SuggestWords& words);
    // Up to three words nearest the folded term, as code points.
    std::vector<std::u32string> Nearest(QByteArrayView folded) const;
    double BuildSeconds() const { return buildSeconds_; }
    // The index beyond the words themselves.
    std::size_t Bytes() const { return deletes_.capacity() * sizeof(Deletion); }

private:
    struct Deletion {
        std::uint32_t hash, word;
    };
    std::vector<std::u32string> words_;
    std::vector<Deletion> deletes_;
    double buildSeconds_ = 0;
};

}  // namespace tivor::bench
