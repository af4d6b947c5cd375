// SPDX-License-Identifier: MIT
#include "Tbx.h"

#include "CorePool.h"

#include <QHash>
#include <QMap>
#include <QStringDecoder>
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

// The stored text as characters, every one of them: QString::fromUtf8 would drop a
// byte-order mark at its start, which a word may hold.
QString Decoded(QByteArrayView utf8) {
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(utf8);
}

// Why XML cannot carry the text, or an empty string when it can.
QString Unwritable(QByteArrayView utf8) {
    if (!utf8.isValidUtf8()) return QStringLiteral("bytes that are not UTF-8");
    const QString text = Decoded(utf8);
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
    xml_.writeCharacters(QStringLiteral("\n"));  // an entry a line, for a reader of the file
    return true;
}

// One langSet holding the text as its one term. A CR goes as a character reference: raw,
// a reader would take it, or CR LF, for a line feed.
void TbxWriter::Term(const QString& language, QByteArrayView text) {
    xml_.writeStartElement(QStringLiteral("langSet"));
    xml_.writeAttribute(QStringLiteral("xml:lang"), language);
    xml_.writeStartElement(QStringLiteral("tig"));
    xml_.writeStartElement(QStringLiteral("term"));
    const QStringList parts = Decoded(text).split(QLatin1Char('\r'));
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

// One element of the document, as far as the read must remember it: the language its terms
// are in unless they say.
struct Frame {
    QString language;
};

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
    std::vector<Frame> openAtEnd;  // the elements still open where the bytes ended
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

// Where a read begins: at the document's start, or (a stretch of its entries, wrapped in an
// element of its own) inside the elements `open` names.
struct Context {
    bool stretch = false;
    std::vector<Frame> open;  // of a stretch: the elements around it, outermost first
};

// What a read of the whole document, or of one stretch, found.
Parsed Parse(const QByteArray& bytes, const Context& context = {}) {
    Parsed p;
    QXmlStreamReader xml(bytes);
    // A stretch's own wrapper stands for the innermost element around it.
    const int above = context.stretch ? int(context.open.size()) - 1 : 0;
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
                       QStringLiteral("it refers to the entity &%1;, which Tivor does not expand")
                           .arg(xml.name().toString()));
                break;
            case QXmlStreamReader::StartElement: {
                const QStringView name = xml.name();
                if (open.empty() && !context.stretch && name != QLatin1String("martif") &&
                    name != QLatin1String("tbx")) {
                    Refuse(&p, xml,
                           QStringLiteral("it is not a TBX file (its root is <%1>)")
                               .arg(name.toString()));
                    break;
                }
                if (above + int(open.size()) >= kDeepest) {
                    Refuse(&p, xml,
                           QStringLiteral("its elements are nested deeper than %1").arg(kDeepest));
                    break;
                }
                const QXmlStreamAttributes attributes = xml.attributes();
                QString language = LanguageOf(attributes);
                if (open.empty() && context.stretch) language = context.open.back().language;
                if (language.isEmpty() && !open.empty()) language = open.back().language;
                if (open.empty() && !context.stretch) p.documentLanguage = language;
                if (collecting == 0 && !(open.empty() && context.stretch)) {
                    const QStringView type = attributes.value(QLatin1String("type"));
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
                        ++p.leftOut[type.isEmpty() ? name.toString()
                                                   : QStringLiteral("%1 (%2)").arg(
                                                         name.toString(), type.toString())];
                        xml.skipCurrentElement();
                        continue;
                    } else if (!inEntry && (name.endsWith(QLatin1String("Header")) ||
                                            name == QLatin1String("back"))) {
                        xml.skipCurrentElement();  // the file's own description
                        continue;
                    }
                }
                open.push_back({std::move(language)});
                break;
            }
            case QXmlStreamReader::Characters:
                if (collecting > 0) text += xml.text();
                break;
            case QXmlStreamReader::EndElement: {
                if (collecting == int(open.size())) {
                    collecting = 0;
                    if (!collectingTerm)
                        p.notes.back().push_back(text.trimmed().toUtf8());
                    else if (termLanguage < 0)
                        ++p.leftOut[QStringLiteral("term without a language")];
                    else
                        p.terms.back().push_back({termLanguage, text.toUtf8()});
                } else if (collecting == 0 && IsEntry(xml.name())) {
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
    p.openAtEnd = std::move(open);
    return p;
}

// A document this large is read in stretches of entries, one on each core.
constexpr qsizetype kStretchBytes = 4 << 20;

// The element the entries of the document are, found by its first start tag: a stretch
// runs from one entry's start to just after another's end tag.
struct EntryTags {
    QByteArray start, end;
};

bool FindEntryTags(const QByteArray& bytes, qsizetype* first, EntryTags* tags) {
    for (const char* name : {"termEntry", "conceptEntry"}) {
        const qsizetype at = bytes.indexOf(QByteArray("<") + name);
        if (at >= 0 && (*first < 0 || at < *first)) {
            *first = at;
            *tags = {QByteArray("<") + name, QByteArray("</") + name};
        }
    }
    return *first >= 0;
}

// Just after the end tag at or past `from`, or -1.
qsizetype AfterEndTag(const QByteArray& bytes, const QByteArray& tag, qsizetype from) {
    const qsizetype at = bytes.indexOf(tag, from);
    if (at < 0) return -1;
    const qsizetype close = bytes.indexOf('>', at + tag.size());
    return close < 0 ? -1 : close + 1;
}

// Adds what a stretch found to the whole, its languages numbered as the whole numbers them.
void Join(Parsed* whole, Parsed&& part) {
    std::vector<int> renumbered;
    for (const QString& language : part.languages)
        renumbered.push_back(LanguageIndex(whole, language));
    for (auto& terms : part.terms) {
        for (Piece& t : terms) t.language = renumbered[std::size_t(t.language)];
        whole->terms.push_back(std::move(terms));
    }
    for (auto& notes : part.notes) whole->notes.push_back(std::move(notes));
    for (auto it = part.leftOut.cbegin(); it != part.leftOut.cend(); ++it)
        whole->leftOut[it.key()] += it.value();
}

// The document read in stretches on all cores: its entries cut at their end tags, each
// stretch wrapped and read alone, then joined in order; the rest (prolog, header, the
// closing tags) read as a document of its own. Anything that makes a stretch unreadable
// (a cut inside a comment or CDATA, which no end tag can be told from) returns false, and
// the caller reads the whole document in one piece, which gives its own verdict.
bool ParseInStretches(const QByteArray& bytes, Parsed* whole) {
    qsizetype first = -1;
    EntryTags tags;
    if (bytes.size() < 2 * kStretchBytes || !FindEntryTags(bytes, &first, &tags)) return false;
    const qsizetype lastEnd = bytes.lastIndexOf(tags.end);
    const qsizetype last = lastEnd < 0 ? -1 : AfterEndTag(bytes, tags.end, lastEnd);
    if (last <= first) return false;
    std::vector<qsizetype> cuts{first};
    while (last - cuts.back() > kStretchBytes) {
        const qsizetype cut = AfterEndTag(bytes, tags.end, cuts.back() + kStretchBytes);
        if (cut < 0 || cut >= last) break;
        cuts.push_back(cut);
    }
    cuts.push_back(last);
    // What lies around the entries: read for its own verdict, and for the elements the
    // entries sit in.
    const QByteArray before = bytes.first(first);
    *whole = Parse(before + bytes.sliced(last));
    if (!whole->error.isEmpty() || !whole->terms.empty()) return false;
    const Parsed opening = Parse(before);
    if (opening.openAtEnd.empty()) return false;
    Context context{true, opening.openAtEnd};
    std::vector<Parsed> parts(cuts.size() - 1);
    store::CorePool::OwnThreads own;
    store::CorePool::Instance().Run(parts.size(), [&](std::size_t i) {
        const QByteArray stretch = "<s>" + bytes.mid(cuts[i], cuts[i + 1] - cuts[i]) + "</s>";
        parts[i] = Parse(stretch, context);
    });
    for (Parsed& part : parts)
        if (!part.error.isEmpty() || !part.openAtEnd.empty()) return false;
    for (Parsed& part : parts) Join(whole, std::move(part));
    return true;
}

Parsed ParseWhole(const QByteArray& bytes) {
    Parsed p;
    if (ParseInStretches(bytes, &p)) return p;
    return Parse(bytes);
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
    Parsed p = ParseWhole(bytes);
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
