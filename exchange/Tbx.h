// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>

#include <memory>

namespace tivor::exchange {

// The languages of a glossary's two sides, as xml:lang tags ("en", "id", "en-US").
struct TbxLanguages {
    QString word = QStringLiteral("en");
    QString meaning = QStringLiteral("id");
};

// Writes entries as TermBase eXchange: TBX-Basic in the TBX 2 form (a martif document),
// which translation tools read most widely. Each entry is a termEntry with one langSet for
// the word's language holding the word as its term, and one for the meaning's language
// holding the meaning (none when the meaning is empty). The text goes exactly as stored:
// markup escaped, and CR written as a character reference, as an XML reader would turn a
// raw one into a line feed. Text XML cannot carry (control characters, U+FFFE, U+FFFF,
// bytes that are not UTF-8) is refused with the entry named, as no reader could give it back.
class TbxWriter {
public:
    explicit TbxWriter(const TbxLanguages& languages);
    ~TbxWriter();
    TbxWriter(const TbxWriter&) = delete;
    TbxWriter& operator=(const TbxWriter&) = delete;

    // False, writing nothing of the entry, when it holds what XML cannot carry; Error()
    // then says which entry and why.
    bool Add(QByteArrayView word, QByteArrayView meaning);
    // Closes the document; nothing may be added after it.
    void Finish();
    // What has been written so far and not taken: the caller writes it out and clears it.
    QByteArray& Buffer() { return out_; }
    const QString& Error() const { return error_; }

private:
    void Term(const QString& language, QByteArrayView text);

    QByteArray out_;
    std::unique_ptr<QIODevice> device_;  // appends what the XML writer writes to out_
    QXmlStreamWriter xml_;
    TbxLanguages languages_;
    qint64 entries_ = 0;  // written so far, which numbers their ids
    QString error_;
};

// What reading a TBX file gave. The records hold one entry per term in the word's language:
// the word that term, the meaning the terms of the other language joined by "; ", then
// the entry's definitions and notes, each on a line of its own.
struct TbxRead {
    ReadResult result;
    QStringList languages;  // every language the file's terms are in, in the order first met
    TbxLanguages taken;     // the two whose terms became words and meanings
    // What the file holds that no record keeps, one note each ("4 terms in de", "12
    // termNote elements (partOfSpeech)"), for the question before an import.
    QStringList leftOut;
    // More than two languages and none chosen: the caller asks which two, and reads again.
    bool mustChoose = false;
};

// Reads TBX 2 (martif) and TBX 3 (tbx) documents. With no languages given, a file of exactly
// two takes the document's own xml:lang (else the first met) as the word's; a file of more
// sets mustChoose. A DOCTYPE that declares entities of its own, and elements nested deeper
// than any glossary needs, are refused, never expanded or followed.
TbxRead ReadTbx(const QByteArray& bytes, const TbxLanguages* chosen = nullptr);

}  // namespace tivor::exchange
