// SPDX-License-Identifier: MIT
#include "SpellingChecker.h"

#include "DictionaryLocation.h"
#include "SpellingWords.h"

#ifdef TIVOR_HAVE_HUNSPELL
#include <hunspell.hxx>
#else
// A build without hunspell finds no dictionary, and never makes one of these.
class Hunspell {
public:
    Hunspell(const char*, const char*) {}
    bool spell(const std::string&) { return true; }
    std::vector<std::string> suggest(const std::string&) { return {}; }
    const std::string& get_dict_encoding() const { return encoding_; }

private:
    std::string encoding_;
};
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tivor::windowing {

namespace {

QStringList& FoldersForTests() {
    static QStringList folders;
    return folders;
}

// Hunspell opens its files by a narrow path: on Windows in the ANSI code page (its wide way
// is for another compiler's build only). A path that code page cannot spell yields none, and
// the language is then not checked: a dictionary that failed to load would mark every word.
std::string HunspellPath(const QString& path) {
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QByteArray bytes = native.toLocal8Bit();
    return QString::fromLocal8Bit(bytes) == native ? bytes.toStdString() : std::string();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

bool IsLatin1(const QByteArray& name) {
    const QByteArray n = name.toUpper().replace('-', "").replace('_', "");
    return n == "ISO88591" || n == "LATIN1";
}

}  // namespace

// ---- AcceptedWords ----

std::shared_ptr<AcceptedWords> AcceptedWords::Shared() {
    static std::weak_ptr<AcceptedWords> shared;
    std::shared_ptr<AcceptedWords> words = shared.lock();
    if (!words) {
        words.reset(new AcceptedWords);
        shared = words;
    }
    return words;
}

QString AcceptedWords::PersonalFile() {
    return QFileInfo(SettingsFile()).dir().filePath(QStringLiteral("personal-words.txt"));
}

// A list that cannot be read is taken as empty: the user's words are then simply marked.
AcceptedWords::AcceptedWords() {
    QFile file(PersonalFile());
    if (!file.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty()) personal_.insert(word);
    }
}

// The whole list is written aside and put in the old one's place, so that a failure leaves
// the list as it was.
bool AcceptedWords::Add(const QString& word, QString* error) {
    ignored_.insert(word);
    emit Added(word);
    QSet<QString> personal = personal_;
    personal.insert(word);
    QStringList sorted(personal.begin(), personal.end());
    sorted.sort();
    const QString path = PersonalFile();
    QSaveFile file(path);
    const bool written = QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
                         file.write((sorted.join(u'\n') + u'\n').toUtf8()) >= 0 && file.commit();
    if (!written) {
        *error = file.errorString();
        return false;
    }
    personal_ = std::move(personal);
    ignored_.remove(word);
    return true;
}

void AcceptedWords::Ignore(const QString& word) {
    ignored_.insert(word);
    emit Added(word);
}

// ---- SpellingChecker ----

QStringList SpellingFolders() {
#ifndef TIVOR_HAVE_HUNSPELL
    return {};
#endif
    if (!FoldersForTests().isEmpty()) return FoldersForTests();
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/hunspell"),
            QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell")};
}

void SetSpellingFolders(const QStringList& folders) { FoldersForTests() = folders; }

std::shared_ptr<SpellingChecker> SpellingChecker::For(const QString& language) {
    static std::map<QString, std::weak_ptr<SpellingChecker>> checkers;
    std::shared_ptr<SpellingChecker> checker = checkers[language].lock();
    if (!checker) {
        checker.reset(new SpellingChecker(language));
        checkers[language] = checker;
    }
    return checker;
}

SpellingChecker::SpellingChecker(const QString& language) {
    QString aff, dic;
    for (const QString& folder : SpellingFolders()) {
        const QDir dir(folder);
        if (dir.exists(language + QStringLiteral(".aff")) &&
            dir.exists(language + QStringLiteral(".dic"))) {
            aff = dir.filePath(language + QStringLiteral(".aff"));
            dic = dir.filePath(language + QStringLiteral(".dic"));
            break;
        }
    }
    const std::string affPath = aff.isEmpty() ? std::string() : HunspellPath(aff);
    const std::string dicPath = dic.isEmpty() ? std::string() : HunspellPath(dic);
    if (affPath.empty() || dicPath.empty()) return;  // the language is not checked
    auto read = std::make_shared<Dictionary>();
    loader_ = QThread::create([read, affPath, dicPath] { *read = Open(affPath, dicPath); });
    connect(loader_, &QThread::finished, this, [this, read] {
        loader_->deleteLater();
        loader_ = nullptr;
        const QByteArray encoding = QByteArray::fromStdString((*read)->get_dict_encoding());
        utf8_ = encoding.toUpper() == "UTF-8";
        encoding_ = encoding;
        if (!utf8_ && !IsLatin1(encoding) && !QStringEncoder(encoding.constData()).isValid())
            return;  // an encoding we cannot write words in: not checked
        hunspell_ = std::move(*read);
        emit Loaded();
    });
    loader_->start();
}

namespace {

// hunspell keeps one table of letter cases for all its dictionaries, made by the first one
// opened and freed with the last one closed, without a lock: two languages read at once on
// their threads crashed. Dictionaries are opened and closed one at a time.
std::mutex& OpenOrClose() {
    static std::mutex one;
    return one;
}

}  // namespace

SpellingChecker::Dictionary SpellingChecker::Open(const std::string& aff, const std::string& dic) {
    const std::lock_guard<std::mutex> lock(OpenOrClose());
    return Dictionary(new Hunspell(aff.c_str(), dic.c_str()));
}

void SpellingChecker::Close::operator()(Hunspell* dictionary) const {
    const std::lock_guard<std::mutex> lock(OpenOrClose());
    delete dictionary;
}

SpellingChecker::~SpellingChecker() {
    if (!loader_) return;
    loader_->wait();
    delete loader_;
}

std::string SpellingChecker::Encoded(const QString& word) const {
    if (utf8_) return word.toStdString();
    if (IsLatin1(encoding_)) {
        for (QChar c : word)
            if (c.unicode() > 0xFF) return {};
        return word.toLatin1().toStdString();
    }
    QStringEncoder encoder(encoding_.constData(), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(word);
    if (encoder.hasError() || Decoded(bytes.toStdString()) != word) return {};
    return bytes.toStdString();
}

QString SpellingChecker::Decoded(const std::string& bytes) const {
    if (utf8_) return QString::fromStdString(bytes);
    if (IsLatin1(encoding_)) return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder decoder(encoding_.constData(), QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

bool SpellingChecker::Accepts(const QString& word) const {
    if (!hunspell_ || word.isEmpty() || word.size() > kLongestCheckedWord ||
        accepted_->Accepts(word))
        return true;
    const std::string bytes = Encoded(word);
    return bytes.empty() || hunspell_->spell(bytes);
}

QStringList SpellingChecker::Suggestions(const QString& word) const {
    QStringList out;
    const std::string bytes = Encoded(word);
    if (!hunspell_ || bytes.empty() || word.size() > kLongestCheckedWord) return out;
    for (const std::string& suggestion : hunspell_->suggest(bytes)) out << Decoded(suggestion);
    return out;
}

}  // namespace tivor::windowing
