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

class Collector {
public:
    // namesAllowed: whether a first row may be column names (a file that named its columns
    // in a header line has no such row).
    Collector(ReadResult* result, bool namesAllowed) : result_(result), first_(namesAllowed) {}
    void NoNames() { first_ = false; }
    void Take(QList<QByteArray>& fields) {
        const bool wasFirst = first_;
        first_ = false;
        if (wasFirst && IsHeader(fields)) {
            // A lone "word" may as well be a word: the caller says what was done with it.
            if (fields.size() == 1) result_->columnNames = fields[0];
            return;
        }
        if (fields.isEmpty() || fields[0].trimmed().isEmpty()) {
            ++result_->skipped;
            return;
        }
        result_->records.push_back(
            {std::move(fields[0]), fields.size() > 1 ? std::move(fields[1]) : QByteArray()});
    }

private:
    ReadResult* result_;
    bool first_;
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

ReadResult ReadCsv(QByteArrayView text, ReadResult result) {
    Collector collector(&result, true);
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

ReadResult ReadTsv(QByteArrayView text, ReadResult result) {
    Collector collector(&result, true);
    bool atTop = true;
    QList<QByteArray> fields;
    qsizetype start = 0;
    while (start < text.size()) {
        const QByteArrayView line = NextLine(text, &start);
        if (line.isEmpty()) continue;
        if (atTop) {
            const QByteArrayView key = HeaderKey(line);
            if (!key.isEmpty()) {
                if (key.compare("columns", Qt::CaseInsensitive) == 0) collector.NoNames();
                continue;
            }
        }
        atTop = false;
        const qsizetype tab = line.indexOf('\t');
        fields.clear();
        fields.append(Unescape(tab < 0 ? line : line.first(tab), true));
        if (tab >= 0) {
            const QByteArrayView rest = line.sliced(tab + 1);
            const qsizetype more = rest.indexOf('\t');  // further columns (tags) are ignored
            fields.append(Unescape(more < 0 ? rest : rest.first(more), false));
        }
        collector.Take(fields);
    }
    return result;
}

}  // namespace

Format FormatFor(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".tsv")) || lower.endsWith(QLatin1String(".txt"))
               ? Format::Tsv
               : Format::Csv;
}

ReadResult ReadRecords(const QByteArray& bytes, Format format, Encoding encoding) {
    QByteArrayView data(bytes);
    QByteArray converted;  // the text as UTF-8, when it came in otherwise
    ReadResult result;
    if (HasUtf16Mark(data)) {
        if (!Utf8FromUtf16(data, &converted)) {
            result.error = QStringLiteral("the text is not valid UTF-16");
            return result;
        }
        data = converted;
    } else if (encoding == Encoding::Windows1252) {
        converted = Utf8FromWindows1252(data);
        data = converted;
    }
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
    if (!data.isValidUtf8()) {
        result.errorLine = FirstBadUtf8Line(data);
        result.error = QStringLiteral("the text is not UTF-8");
        result.notUtf8 = true;
        return result;
    }
    // No room is set aside ahead: a file of blank lines would claim it all for nothing.
    return format == Format::Csv ? ReadCsv(data, std::move(result))
                                 : ReadTsv(data, std::move(result));
}

}  // namespace tivor::exchange
