// SPDX-License-Identifier: MIT
#include "Tbx.h"

#include <QHash>
#include <QMap>
#include <QXmlStreamReader>

#include <vector>

namespace tivor::exchange {

namespace {

// Deeper than the deepest TBX structure (entry, language, term group, term, inline markup)
// with room to spare; a document nested further is refused, not walked.
constexpr int kDeepest = 64;

const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// What a QXmlStreamWriter writes, appended to a byte array the caller empties as it likes.
class AppendDevice : public QIODevice {
public:
    explicit AppendDevice(QByteArray* out) : out_(out) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        out_->append(data, size);
        return size;
    }

private:
    QByteArray* out_;
};

// Why XML cannot carry the text, or an empty string when it can.
QString Unwritable(QByteArrayView utf8) {
    const QString text = QString::fromUtf8(utf8);
    if (text.toUtf8() != utf8) return QStringLiteral("bytes that are not UTF-8");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed =
            u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u != 0xFFFE && u != 0xFFFF);
        if (!allowed) return QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
    }
    return {};
}

QString Shown(QByteArrayView word) {
    QString shown = QString::fromUtf8(word).simplified();
    if (shown.size() > 30) shown = shown.left(29) + QChar(0x2026);
    return shown;
}

}  // namespace

TbxWriter::TbxWriter(const TbxLanguages& languages)
    : device_(std::make_unique<AppendDevice>(&out_)), xml_(device_.get()), languages_(languages) {
    xml_.setAutoFormatting(true);
    xml_.setAutoFormattingIndent(1);
    xml_.writeStartDocument();
    xml_.writeDTD(QStringLiteral("<!DOCTYPE martif SYSTEM \"TBXBasiccoreStructV02.dtd\">"));
    xml_.writeStartElement(QStringLiteral("martif"));
    xml_.writeAttribute(QStringLiteral("type"), QStringLiteral("TBX-Basic"));
    xml_.writeAttribute(QStringLiteral("xml:lang"), languages_.word);
    xml_.writeStartElement(QStringLiteral("martifHeader"));
    xml_.writeStartElement(QStringLiteral("fileDesc"));
    xml_.writeStartElement(QStringLiteral("sourceDesc"));
    xml_.writeTextElement(QStringLiteral("p"), QStringLiteral("Written by Tivor"));
    xml_.writeEndElement();
    xml_.writeEndElement();
    xml_.writeStartElement(QStringLiteral("encodingDesc"));
    xml_.writeStartElement(QStringLiteral("p"));
    xml_.writeAttribute(QStringLiteral("type"), QStringLiteral("XCSURI"));
    xml_.writeCharacters(QStringLiteral("TBXBasicXCSV02.xcs"));
    xml_.writeEndElement();
    xml_.writeEndElement();
    xml_.writeEndElement();  // martifHeader
    xml_.writeStartElement(QStringLiteral("text"));
    xml_.writeStartElement(QStringLiteral("body"));
}

TbxWriter::~TbxWriter() = default;

bool TbxWriter::Add(QByteArrayView word, QByteArrayView meaning) {
    for (const auto& [part, text] : {std::pair{"word", word}, std::pair{"meaning", meaning}}) {
        const QString why = Unwritable(text);
        if (why.isEmpty()) continue;
        error_ = QStringLiteral(
                     "The entry \"%1\" cannot be written as TBX: its %2 holds %3, "
                     "which an XML file cannot carry.")
                     .arg(Shown(word), QLatin1String(part), why);
        return false;
    }
    xml_.writeStartElement(QStringLiteral("termEntry"));
    xml_.writeAttribute(QStringLiteral("id"), QStringLiteral("e%1").arg(++entries_));
    Term(languages_.word, word);
    if (!meaning.isEmpty()) Term(languages_.meaning, meaning);
    xml_.writeEndElement();
    return true;
}

// One langSet holding the text as its one term. A CR goes as a character reference: raw,
// a reader would take it, or CR LF, for a line feed.
void TbxWriter::Term(const QString& language, QByteArrayView text) {
    xml_.writeStartElement(QStringLiteral("langSet"));
    xml_.writeAttribute(QStringLiteral("xml:lang"), language);
    xml_.writeStartElement(QStringLiteral("tig"));
    xml_.writeStartElement(QStringLiteral("term"));
    const QStringList parts = QString::fromUtf8(text).split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) xml_.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty()) xml_.writeCharacters(parts[i]);
    }
    // An empty term still closes on a line of its own, as <term></term>.
    if (text.isEmpty()) xml_.writeCharacters(QString());
    xml_.writeEndElement();
    xml_.writeEndElement();
    xml_.writeEndElement();
}

void TbxWriter::Finish() {
    xml_.writeEndDocument();  // closes body, text and martif
}

namespace {

// Elements that only give the entries their shape; what they hold is read on.
bool IsStructure(QStringView name) {
    static const QStringList names = {QStringLiteral("langSet"),   QStringLiteral("langSec"),
                                      QStringLiteral("tig"),       QStringLiteral("ntig"),
                                      QStringLiteral("termGrp"),   QStringLiteral("termSec"),
                                      QStringLiteral("descripGrp")};
    return names.contains(name);
}

bool IsEntry(QStringView name) {
    return name == QLatin1String("termEntry") || name == QLatin1String("conceptEntry");
}

QString LanguageOf(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.qualifiedName() == QLatin1String("xml:lang") ||
            (a.namespaceUri() == kXmlNamespace && a.name() == QLatin1String("lang")))
            return a.value().toString().trimmed();
    return {};
}

// One term or note of an entry, with the index of its language (-1 for notes).
struct Piece {
    int language = -1;
    QByteArray text;
};

// The file's entries as read, before the two languages are known.
struct Parsed {
    std::vector<std::vector<Piece>> terms;  // per entry
    std::vector<std::vector<QByteArray>> notes;
    QStringList languages;       // as first met
    QString documentLanguage;    // the root's xml:lang
    QMap<QString, int> leftOut;  // element (and type) -> how many
    QString error;
    int errorLine = 0;
};

int LanguageIndex(Parsed* p, const QString& language) {
    for (qsizetype i = 0; i < p->languages.size(); ++i)
        if (p->languages[i].compare(language, Qt::CaseInsensitive) == 0) return int(i);
    p->languages << language;
    return int(p->languages.size() - 1);
}

void Refuse(Parsed* p, const QXmlStreamReader& xml, const QString& why) {
    p->error = why;
    p->errorLine = int(xml.lineNumber());
}

// One element of the document, as far as the read must remember it.
struct Frame {
    QString language;
};

Parsed Parse(const QByteArray& bytes) {
    Parsed p;
    QXmlStreamReader xml(bytes);
    std::vector<Frame> open;
    bool inEntry = false;
    int collecting = 0;  // depth of the term or note whose text is gathered; 0 when none
    bool collectingTerm = false;
    int termLanguage = -1;
    QString text;
    while (!xml.atEnd() && p.error.isEmpty()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                if (!xml.entityDeclarations().isEmpty())
                    Refuse(&p, xml,
                           QStringLiteral("its DOCTYPE declares entities of its own, which Tivor "
                                          "does not expand"));
                break;
            case QXmlStreamReader::EntityReference:
                Refuse(&p, xml,
                       QStringLiteral("it refers to the entity &%1;, which Tivor does not "
                                      "expand")
                           .arg(xml.name().toString()));
                break;
            case QXmlStreamReader::StartElement: {
                const QString name = xml.name().toString();
                if (open.empty() && name != QLatin1String("martif") &&
                    name != QLatin1String("tbx")) {
                    Refuse(&p, xml,
                           QStringLiteral("it is not a TBX file (its root is <%1>)").arg(name));
                    break;
                }
                if (int(open.size()) >= kDeepest) {
                    Refuse(&p, xml,
                           QStringLiteral("its elements are nested deeper than %1").arg(kDeepest));
                    break;
                }
                QString language = LanguageOf(xml.attributes());
                if (language.isEmpty() && !open.empty()) language = open.back().language;
                if (open.empty()) p.documentLanguage = language;
                if (collecting == 0) {
                    const QString type = xml.attributes().value(QLatin1String("type")).toString();
                    if (IsEntry(name)) {
                        inEntry = true;
                        p.terms.emplace_back();
                        p.notes.emplace_back();
                    } else if (inEntry && name == QLatin1String("term")) {
                        collecting = int(open.size()) + 1;
                        collectingTerm = true;
                        termLanguage = language.isEmpty() ? -1 : LanguageIndex(&p, language);
                        text.clear();
                    } else if (inEntry && ((name == QLatin1String("descrip") &&
                                            type == QLatin1String("definition")) ||
                                           name == QLatin1String("note"))) {
                        collecting = int(open.size()) + 1;
                        collectingTerm = false;
                        text.clear();
                    } else if (inEntry && !IsStructure(name)) {
                        ++p.leftOut[type.isEmpty() ? name
                                                   : QStringLiteral("%1 (%2)").arg(name, type)];
                        xml.skipCurrentElement();
                        continue;
                    } else if (!inEntry && (name.endsWith(QLatin1String("Header")) ||
                                            name == QLatin1String("back"))) {
                        xml.skipCurrentElement();  // the file's own description
                        continue;
                    }
                }
                open.push_back({language});
                break;
            }
            case QXmlStreamReader::Characters:
                if (collecting > 0) text += xml.text();
                break;
            case QXmlStreamReader::EndElement: {
                const QString name = xml.name().toString();
                if (collecting == int(open.size())) {
                    collecting = 0;
                    if (!collectingTerm)
                        p.notes.back().push_back(text.trimmed().toUtf8());
                    else if (termLanguage < 0)
                        ++p.leftOut[QStringLiteral("term without a language")];
                    else
                        p.terms.back().push_back({termLanguage, text.toUtf8()});
                } else if (collecting == 0 && IsEntry(name)) {
                    inEntry = false;
                }
                open.pop_back();
                break;
            }
            default:
                break;
        }
    }
    if (p.error.isEmpty() && xml.hasError()) Refuse(&p, xml, xml.errorString());
    return p;
}

// The word's language: the document's own when it is one of the file's, else the first.
int WordLanguage(const Parsed& p) {
    for (qsizetype i = 0; i < p.languages.size(); ++i)
        if (p.languages[i].compare(p.documentLanguage, Qt::CaseInsensitive) == 0) return int(i);
    return 0;
}

int Find(const QStringList& languages, const QString& language) {
    for (qsizetype i = 0; i < languages.size(); ++i)
        if (languages[i].compare(language, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

}  // namespace

TbxRead ReadTbx(const QByteArray& bytes, const TbxLanguages* chosen) {
    TbxRead read;
    Parsed p = Parse(bytes);
    read.languages = p.languages;
    if (!p.error.isEmpty()) {
        read.result.error = p.error;
        read.result.errorLine = p.errorLine;
        return read;
    }
    if (p.languages.isEmpty()) {
        read.result.error = QStringLiteral("it holds no terms");
        return read;
    }
    int word = 0, meaning = -1;
    if (chosen) {
        word = Find(p.languages, chosen->word);
        meaning = Find(p.languages, chosen->meaning);
        if (word < 0 || meaning < 0) {
            read.result.error = QStringLiteral("it holds no terms in %1")
                                    .arg(word < 0 ? chosen->word : chosen->meaning);
            return read;
        }
    } else if (p.languages.size() > 2) {
        read.mustChoose = true;
        read.result.error = QStringLiteral("it holds terms in %1 languages (%2): choose two")
                                .arg(p.languages.size())
                                .arg(p.languages.join(QStringLiteral(", ")));
        return read;
    } else {
        word = WordLanguage(p);
        meaning = p.languages.size() == 2 ? 1 - word : -1;
    }
    read.taken.word = p.languages[word];
    read.taken.meaning = meaning >= 0 ? p.languages[meaning] : QString();
    QHash<int, int> otherTerms;  // language -> terms left out
    std::size_t withoutWord = 0;
    for (std::size_t e = 0; e < p.terms.size(); ++e) {
        QByteArray joined;
        for (const Piece& t : p.terms[e]) {
            if (t.language == meaning) {
                if (!joined.isEmpty()) joined += "; ";
                joined += t.text;
            } else if (t.language != word) {
                ++otherTerms[t.language];
            }
        }
        for (const QByteArray& note : p.notes[e]) {
            if (note.isEmpty()) continue;
            if (!joined.isEmpty()) joined += '\n';
            joined += note;
        }
        bool any = false;
        for (const Piece& t : p.terms[e]) {
            if (t.language != word) continue;
            any = true;
            if (t.text.trimmed().isEmpty()) {
                ++read.result.skipped;
                continue;
            }
            read.result.records.push_back({t.text, joined});
        }
        if (!any) ++withoutWord;
    }
    for (auto it = otherTerms.cbegin(); it != otherTerms.cend(); ++it)
        read.leftOut << QStringLiteral("%1 %2 in %3")
                            .arg(it.value())
                            .arg(it.value() == 1 ? QStringLiteral("term") : QStringLiteral("terms"))
                            .arg(p.languages[it.key()]);
    if (withoutWord > 0)
        read.leftOut << QStringLiteral("%1 without a term in %2")
                            .arg(withoutWord == 1 ? QStringLiteral("1 entry")
                                                  : QStringLiteral("%1 entries").arg(withoutWord))
                            .arg(read.taken.word);
    for (auto it = p.leftOut.cbegin(); it != p.leftOut.cend(); ++it)
        read.leftOut << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    return read;
}

}  // namespace tivor::exchange
