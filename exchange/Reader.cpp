// SPDX-License-Identifier: MIT
#include "Reader.h"

#include "Encoding.h"

#include <QList>

namespace tivor::exchange {

namespace {

// Every separator and quote is ASCII, so the files are read as UTF-8 bytes, checked once,
// and cut into fields by runs, never a character at a time.

// The first line holding bytes that are not UTF-8, counting from 1.
int FirstBadUtf8Line(QByteArrayView bytes) {
    int line = 1;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        if (!bytes.sliced(start, end - start).isValidUtf8()) return line;
        start = end + 1;
        ++line;
    }
    return line;
}

// Column names in the first row: "Word,Meaning", "Kata,Artinya", or one of those alone.
bool IsHeader(const QList<QByteArray>& fields) {
    if (fields.isEmpty()) return false;
    const QByteArray first = fields[0].trimmed().toLower();
    const QByteArray second = fields.size() > 1 ? fields[1].trimmed().toLower() : QByteArray();
    return (first == "word" && (second.isEmpty() || second == "meaning")) ||
           (first == "kata" && (second.isEmpty() || second == "artinya"));
}

// Whether a value is only blanks: spaces of any kind (U+00A0, U+3000…) and the zero-width
// characters, which show as nothing.
bool IsBlank(QByteArrayView value) {
    bool ascii = true;
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) return value.trimmed().isEmpty();
    for (QChar c : QString::fromUtf8(value))
        if (!c.isSpace() && c != u'\u200B' && c != u'\u200C' && c != u'\u200D' && c != u'\u2060' &&
            c != u'\uFEFF')
            return false;
    return true;
}

// The first byte below U+0009 (NUL and the controls before the tab), or -1. No text holds
// them; they are what damage and other encodings leave.
qsizetype FirstControl(QByteArrayView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x09) return i;
    return -1;
}

class Collector {
public:
    // namesAllowed: whether a first row may be column names (a file that named its columns
    // in a header line has no such row). mixed: fields that are not UTF-8 are read as UTF-8
    // with stray bytes of Windows-1252.
    Collector(ReadResult* result, bool namesAllowed, bool mixed)
        : result_(result), first_(namesAllowed), mixed_(mixed) {}
    // A header line named the columns: no first row is taken as names.
    void Named(const QList<QByteArray>& names) {
        first_ = false;
        for (qsizetype i = 2; i < names.size(); ++i)
            result_->notes.furtherNames.append(names[i].trimmed());
    }
    void Take(QList<QByteArray>& fields) {
        const bool wasFirst = first_;
        first_ = false;
        bool reread = false;
        if (mixed_)
            for (QByteArray& field : fields)
                if (!field.isValidUtf8()) {
                    field = Utf8FromMixed(field);
                    reread = true;
                }
        if (wasFirst && IsHeader(fields)) {
            // A lone "word" may as well be a word: the caller says what was done with it.
            if (fields.size() == 1) result_->columnNames = fields[0];
            Named(fields);
            return;
        }
        if (fields.isEmpty() || IsBlank(fields[0])) {
            ++result_->skipped;
            return;
        }
        CountColumns(fields);
        if (reread) result_->notes.windows1252.push_back(result_->records.size());
        KeepFurther(fields);
        result_->records.push_back(
            {std::move(fields[0]), fields.size() > 1 ? std::move(fields[1]) : QByteArray()});
    }
    void Finish() {
        FileNotes& notes = result_->notes;
        if (!notes.further.empty()) notes.further.resize(result_->records.size());
    }

private:
    void CountColumns(const QList<QByteArray>& fields) {
        FileNotes& notes = result_->notes;
        const int count = static_cast<int>(fields.size());
        if (!result_->records.empty() && count != notes.columns) notes.evenColumns = false;
        notes.columns = qMax(notes.columns, count);
    }
    // The row's columns past the second, each a line "name: value", set aside for the
    // meaning in case the user keeps them.
    void KeepFurther(const QList<QByteArray>& fields) {
        FileNotes& notes = result_->notes;
        QByteArray lines;
        for (qsizetype i = 2; i < fields.size(); ++i) {
            if (IsBlank(fields[i])) continue;
            const QByteArray name =
                i - 2 < notes.furtherNames.size() && !notes.furtherNames[i - 2].isEmpty()
                    ? notes.furtherNames[i - 2]
                    : "Column " + QByteArray::number(i + 1);
            if (!lines.isEmpty()) lines += '\n';
            lines += name + ": " + fields[i];
        }
        if (lines.isEmpty() && notes.further.empty()) return;
        notes.further.resize(result_->records.size());
        notes.further.push_back(std::move(lines));
    }

    ReadResult* result_;
    bool first_;
    bool mixed_;
};

// The separator the first line uses most, outside quotes; a comma when it has none. On a
// tie the rarer separator wins: "apel;apple, fruit" is a semicolon file.
char GuessSeparator(QByteArrayView text) {
    int counts[3] = {0, 0, 0};
    const char candidates[3] = {',', ';', '\t'};
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '\n' || c == '\r')) break;
        for (int i = 0; i < 3; ++i)
            if (!quoted && c == candidates[i]) ++counts[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > 0 && counts[i] >= counts[best]) best = i;
    return candidates[best];
}

ReadResult ReadCsv(QByteArrayView text, ReadResult result, bool mixed) {
    Collector collector(&result, true, mixed);
    const char separator = GuessSeparator(text);
    const qsizetype n = text.size();
    QList<QByteArray> fields;
    int line = 1;
    qsizetype i = 0;
    while (i < n) {
        // One record: fields up to an unquoted line end.
        fields.clear();
        bool atLineStart = true;
        bool recordDone = false;
        while (!recordDone) {
            QByteArray field;
            if (i < n && text[i] == '"') {
                const int openedOn = line;
                ++i;
                for (;;) {
                    const qsizetype quote = text.indexOf('"', i);
                    if (quote < 0) {
                        result.errorLine = openedOn;
                        result.error = QStringLiteral("a quoted field is not closed");
                        return result;
                    }
                    const QByteArrayView run = text.sliced(i, quote - i);
                    line += static_cast<int>(run.count('\n'));
                    field.append(run);
                    i = quote + 1;
                    if (i < n && text[i] == '"') {
                        field.append('"');
                        ++i;
                        continue;
                    }
                    break;
                }
                if (i < n && text[i] != separator && text[i] != '\n' && text[i] != '\r') {
                    result.errorLine = line;
                    result.error = QStringLiteral("text after a closing quote");
                    return result;
                }
            } else {
                qsizetype end = i;
                while (end < n && text[end] != separator && text[end] != '\n' && text[end] != '\r')
                    ++end;
                field = text.sliced(i, end - i).toByteArray();
                i = end;
            }
            const bool emptyLine =
                atLineStart && field.isEmpty() && (i >= n || text[i] != separator);
            atLineStart = false;
            if (!emptyLine) fields.append(std::move(field));
            if (i < n && text[i] == separator) {
                ++i;
                continue;
            }
            if (i < n && text[i] == '\r') ++i;
            if (i < n && text[i] == '\n') ++i;
            ++line;
            recordDone = true;
        }
        if (!fields.isEmpty()) collector.Take(fields);
    }
    collector.Finish();
    return result;
}

// atLineStart: the value opens its line, where the writer spells a leading # as \# so that
// no entry reads as a header line.
QByteArray Unescape(QByteArrayView value, bool atLineStart) {
    if (atLineStart && value.startsWith("\\#")) value = value.sliced(1);
    if (!value.contains('\\')) return value.toByteArray();
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            const char plain = next == 'n'    ? '\n'
                               : next == 't'  ? '\t'
                               : next == 'r'  ? '\r'
                               : next == '\\' ? '\\'
                                              : '\0';
            if (plain) {
                out.append(plain);
                ++i;
                continue;
            }
        }
        out.append(value[i]);
    }
    return out;
}

// The keys of a flashcard program's header lines ("#separator:tab", "#columns:…"). Only
// these are taken as headers: an entry such as "#note: x" stays an entry.
constexpr QByteArrayView kHeaderKeys[] = {
    "separator",       "html",        "tags",        "columns",     "notetype",  "deck",
    "notetype column", "deck column", "tags column", "guid column", "if matches"};

// The key of a header line, or an empty view when the line is not one.
QByteArrayView HeaderKey(QByteArrayView line) {
    if (!line.startsWith('#')) return {};
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) return {};
    const QByteArrayView key = line.sliced(1, colon - 1);
    for (QByteArrayView known : kHeaderKeys)
        if (key.compare(known, Qt::CaseInsensitive) == 0) return key;
    return {};
}

// The next line of the text from *start, without its ending (LF, CRLF or a lone CR).
QByteArrayView NextLine(QByteArrayView text, qsizetype* start) {
    const qsizetype from = *start;
    qsizetype end = from;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    *start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++*start;
    return text.sliced(from, end - from);
}

ReadResult ReadTsv(QByteArrayView text, ReadResult result, bool mixed) {
    Collector collector(&result, true, mixed);
    bool atTop = true;
    QList<QByteArray> fields;
    qsizetype start = 0;
    while (start < text.size()) {
        const QByteArrayView line = NextLine(text, &start);
        if (line.isEmpty()) continue;
        if (atTop) {
            const QByteArrayView key = HeaderKey(line);
            if (!key.isEmpty()) {
                if (key.compare("columns", Qt::CaseInsensitive) == 0)
                    collector.Named(line.sliced(key.size() + 2).toByteArray().split('\t'));
                continue;
            }
        }
        atTop = false;
        fields.clear();
        qsizetype from = 0;
        for (;;) {
            const qsizetype tab = line.indexOf('\t', from);
            const QByteArrayView value = line.sliced(from, (tab < 0 ? line.size() : tab) - from);
            fields.append(Unescape(value, from == 0));
            if (tab < 0) break;
            from = tab + 1;
        }
        collector.Take(fields);
    }
    collector.Finish();
    return result;
}

// The file's text as UTF-8 (in *converted when it came otherwise), or false with the reason
// in *result: a file that is no text, or not valid in its own encoding.
bool TextOf(QByteArrayView bytes, QByteArrayView* text, QByteArray* converted, ReadResult* result) {
    const Sniffed sniffed = SniffText(bytes);
    const QByteArrayView body = bytes.sliced(sniffed.markLength);
    switch (sniffed.form) {
        case TextForm::Utf8:
            *text = body;
            return true;
        case TextForm::NulBytes:
            result->error = QStringLiteral("the file holds nothing but NUL bytes: it is no text");
            return false;
        case TextForm::Binary:
            result->error = QStringLiteral(
                "the file is not text: it holds NUL bytes, as pictures, programs and databases "
                "do");
            return false;
        default:
            if (!Utf8FromWide(body, sniffed.form, converted)) {
                const bool wide32 =
                    sniffed.form == TextForm::Utf32LE || sniffed.form == TextForm::Utf32BE;
                result->error = wide32 ? QStringLiteral("the text is not valid UTF-32")
                                       : QStringLiteral("the text is not valid UTF-16");
                return false;
            }
            *text = *converted;
            // A mark the conversion left, as a file written twice over may carry.
            if (text->startsWith("\xEF\xBB\xBF")) *text = text->sliced(3);
            return true;
    }
}

}  // namespace

Format FormatFor(const QString& path) {
    const QString lower = path.toLower();
    auto endsWith = [&](const char* ending) { return lower.endsWith(QLatin1String(ending)); };
    if (endsWith(".tsv") || endsWith(".txt")) return Format::Tsv;
    if (endsWith(".tbx")) return Format::Tbx;
    if (endsWith(".ifo")) return Format::StarDict;
    if (endsWith(".index") || endsWith(".dict") || endsWith(".dict.dz")) return Format::Dictd;
    return Format::Csv;
}

ReadResult ReadRecords(const QByteArray& bytes, Format format, Encoding encoding) {
    QByteArrayView data;
    QByteArray converted;  // the text as UTF-8, when it came in otherwise
    ReadResult result;
    if (!TextOf(bytes, &data, &converted, &result)) return result;
    const bool mixed = encoding == Encoding::Windows1252 && converted.isNull();
    if (!mixed && !data.isValidUtf8()) {
        result.errorLine = FirstBadUtf8Line(data);
        result.error = QStringLiteral("the text is not UTF-8");
        result.notUtf8 = true;
        return result;
    }
    if (const qsizetype at = FirstControl(data); at >= 0) {
        result.errorLine = static_cast<int>(data.first(at).count('\n')) + 1;
        result.error = QStringLiteral("the control character U+%1 is not text")
                           .arg(int(static_cast<unsigned char>(data[at])), 4, 16, QChar(u'0'));
        return result;
    }
    // No room is set aside ahead: a file of blank lines would claim it all for nothing.
    return format == Format::Tsv ? ReadTsv(data, std::move(result), mixed)
                                 : ReadCsv(data, std::move(result), mixed);
}

QString ColumnsNote(const FileNotes& notes) {
    if (notes.further.empty()) return QString();
    const int others = notes.columns - 2;
    QStringList names;
    for (int i = 0; i < others; ++i)
        names << (i < notes.furtherNames.size() && !notes.furtherNames[i].isEmpty()
                      ? QString::fromUtf8(notes.furtherNames[i])
                      : QStringLiteral("column %1").arg(i + 3));
    const QString lines = notes.evenColumns
                              ? QStringLiteral("Each line has %1 columns").arg(notes.columns)
                              : QStringLiteral("Lines have up to %1 columns").arg(notes.columns);
    const QString which = others == 1 ? QStringLiteral("the third (%1) is").arg(names.first())
                                      : QStringLiteral("the other %1 (%2) are")
                                            .arg(others)
                                            .arg(names.join(QStringLiteral(", ")));
    return QStringLiteral("%1: the first is taken as the word, the second as the meaning; %2 %3")
        .arg(lines, which,
             notes.kept ? QStringLiteral("added to the meaning, each under its name")
                        : QStringLiteral("left out"));
}

QByteArray JoinedMeaning(const QByteArray& meaning, const QByteArray& further) {
    if (further.isEmpty()) return meaning;
    return meaning.isEmpty() ? further : meaning + '\n' + further;
}

}  // namespace tivor::exchange
