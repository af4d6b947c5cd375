// SPDX-License-Identifier: MIT
#include "SuggestAnchors.h"

#include "CorePool.h"

#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <tuple>

namespace tivor::bench {

namespace {

// Only a word's first seven characters are indexed, which bounds its entries: at most 1 + 7 + 21 =
// 29 strings before duplicates go, however long the word.
constexpr std::size_t kPrefix = 7;
// The largest distance Nearest accepts. DeletionHashes has two nested deletions to match, so
// raising this alone would not find the words further away.
constexpr int kReach = 2;

// Mixes in whole code points, wrapping at 32 bits. Two strings may share a hash; that only adds a
// candidate, since Nearest measures the real distance.
std::uint32_t Hash(const std::u32string& s) {
    std::uint32_t h = 2166136261u;
    for (char32_t c : s) h = (h ^ std::uint32_t(c)) * 16777619u;
    return h;
}

// The prefix with 0, 1 or 2 of its characters deleted, each once.
std::vector<std::uint32_t> DeletionHashes(const std::u32string& word) {
    const std::u32string p = word.substr(0, kPrefix);
    std::vector<std::u32string> all = {p};
    for (std::size_t i = 0; i < p.size(); ++i) {
        std::u32string one = p;
        one.erase(i, 1);
        all.push_back(one);
        // Starting at i, not 0, takes each pair of positions once: "abc" gives "bc", then "c" and
        // "b"; "ac", then "a"; and "ab".
        for (std::size_t j = i; j < one.size(); ++j) {
            std::u32string two = one;
            two.erase(j, 1);
            all.push_back(two);
        }
    }
    std::vector<std::uint32_t> hashes;
    for (const auto& s : all) hashes.push_back(Hash(s));
    // Repeated letters give equal strings ("aab" without either a is "ab"), and one hash per word
    // is enough.
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

// Edit distance where swapping two neighbours costs 1, so "form" and "from" are 1 apart, not 2.
// Cell i * w + j holds the cost of turning the first i characters of a into the first j of b.
int Osa(const std::u32string& a, const std::u32string& b) {
    std::vector<int> d((a.size() + 1) * (b.size() + 1));
    const std::size_t w = b.size() + 1;
    for (std::size_t i = 0; i <= a.size(); ++i) d[i * w] = int(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            int v = std::min({d[(i - 1) * w + j] + 1, d[i * w + j - 1] + 1,
                              d[(i - 1) * w + j - 1] + (a[i - 1] != b[j - 1])});
            // The bounds come first because the swap looks two rows and two columns back.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, d[(i - 2) * w + j - 2] + 1);
            d[i * w + j] = v;
        }
    return d[a.size() * w + b.size()];
}

// Code points, so that a character outside the basic plane counts as one edit and not as two
// surrogates.
std::u32string Chars(QByteArrayView utf8) {
    const QList<uint> ucs4 = QString::fromUtf8(utf8).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

}  // namespace

Hunspell::Hunspell() {
    if (QStandardPaths::findExecutable(QStringLiteral("hunspell")).isEmpty()) return;
    process_.start(QStringLiteral("hunspell"),
                   {QStringLiteral("-a"), QStringLiteral("-d"), QStringLiteral("en_US")});
    if (!process_.waitForStarted(5000)) return;
    // Its banner line first.
    while (!process_.canReadLine())
        if (!process_.waitForReadyRead(5000)) return;
    process_.readLine();
    // Set only once the banner is consumed; otherwise the first Suggest would take it for its
    // answer.
    started_ = true;
}

Hunspell::~Hunspell() {
    if (process_.state() == QProcess::NotRunning) return;
    // End of input lets the process leave by itself; it is killed only if still running after two
    // seconds.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(2000)) process_.kill();
    process_.waitForFinished(2000);
}

// "^" keeps a line from being read as a command; each word of it gets a line, and an empty
// line ends the answer: "& word n offset: a, b" with suggestions, "#" without, "*" or "+"
// for a word it knows.
QStringList Hunspell::Suggest(const QString& term) {
    process_.write("^" + term.toUtf8() + "\n");
    QStringList lines;
    for (;;) {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000)) return {};
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (line.isEmpty()) break;
        lines << line;
    }
    // Only the first word's line counts: "& teh 2 0: the, tea" gives "the" and "tea".
    if (lines.isEmpty() || !lines.front().startsWith('&')) return {};
    return lines.front().section(':', 1).trimmed().split(QStringLiteral(", "));
}

SymmetricDelete::SymmetricDelete(const store::SuggestWords& words) {
    QElapsedTimer clock;
    clock.start();
    // Each bucket holds words of n characters laid end to end, so word i starts at i * n. A word's
    // place in words_ becomes its number in the index.
    for (std::size_t n = 1; n <= words.MaxLength(); ++n) {
        const auto& b = words.BucketOf(n);
        for (std::size_t i = 0; i < b.asciiRank.size(); ++i)
            words_.emplace_back(b.ascii.begin() + i * n, b.ascii.begin() + (i + 1) * n);
        for (std::size_t i = 0; i < b.wideRank.size(); ++i)
            words_.emplace_back(b.wide.begin() + i * n, b.wide.begin() + (i + 1) * n);
    }
    // Each range of words its own deletions, then laid end to end and sorted, on all cores.
    const std::size_t parts = std::max<std::size_t>(1, store::CorePool::Instance().Cores());
    std::vector<std::vector<Deletion>> found(parts);
    // Each part writes only its own vector, so no lock is needed. The ranges adjoin without
    // overlap: 10 words in 4 parts split at 2, 5 and 7.
    store::CorePool::Instance().Run(parts, [&](std::size_t p) {
        for (std::size_t w = words_.size() * p / parts; w < words_.size() * (p + 1) / parts; ++w)
            for (std::uint32_t h : DeletionHashes(words_[w]))
                found[p].push_back({h, std::uint32_t(w)});
    });
    std::size_t total = 0;
    for (const auto& f : found) total += f.size();
    deletes_.reserve(total);
    for (auto& f : found) {
        deletes_.insert(deletes_.end(), f.begin(), f.end());
        // The swap releases each part's memory once copied; clear() would keep its capacity.
        std::vector<Deletion>().swap(f);
    }
    // Nearest's binary search relies on this order by hash.
    store::SortOnAllCores(deletes_.data(), deletes_.size(),
                          [](const Deletion& a, const Deletion& b) { return a.hash < b.hash; });
    buildSeconds_ = clock.nsecsElapsed() / 1e9;
}

std::vector<std::u32string> SymmetricDelete::Nearest(QByteArrayView folded) const {
    const std::u32string term = Chars(folded);
    std::vector<std::tuple<int, std::size_t, std::uint32_t>> within;
    std::vector<std::uint32_t> seen;
    for (std::uint32_t h : DeletionHashes(term)) {
        auto range =
            std::equal_range(deletes_.begin(), deletes_.end(), Deletion{h, 0},
                             [](const Deletion& a, const Deletion& b) { return a.hash < b.hash; });
        for (auto it = range.first; it != range.second; ++it) seen.push_back(it->word);
    }
    // A word can be reached through several shared deletions; without this it could fill more than
    // one of the three places.
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    for (std::uint32_t w : seen) {
        const std::u32string& word = words_[w];
        const std::size_t gap =
            word.size() > term.size() ? word.size() - term.size() : term.size() - word.size();
        // The distance is never less than the difference in length, so such words need no table.
        if (gap > std::size_t(kReach)) continue;
        if (const int d = Osa(term, word); d <= kReach) within.emplace_back(d, gap, w);
    }
    // Nearest first, then the smaller difference in length, then the earlier place in words_,
    // which makes ties come out the same each time.
    std::sort(within.begin(), within.end());
    std::vector<std::u32string> out;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, within.size()); ++i)
        out.push_back(words_[std::get<2>(within[i])]);
    return out;
}

}  // namespace tivor::bench
