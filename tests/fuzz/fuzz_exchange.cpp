// SPDX-License-Identifier: MIT
// Fuzzes the reader of CSV and tab-separated files, as an import meets them. The input's first
// byte chooses the format and whether the file is read as UTF-8 or, as the user may choose,
// with its stray bytes as Windows-1252; the rest is the file. A file read without error must
// give records whose every word has something besides blanks, whose text is valid UTF-8 and
// holds no control character below the tab; its notes must point at its records; and what it
// gave, written out again, must read back the same. Crashes, hangs (-timeout) and memory past
// the bound are found by libFuzzer itself.
#include "Reader.h"
#include "Writer.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tivor::exchange;

namespace {

[[noreturn]] void Fault(const char* what, const QByteArray& value) {
    std::fprintf(stderr, "fuzz_exchange: %s: \"%s\"\n", what, value.toPercentEncoding().data());
    std::abort();
}

// Checked apart from the reader's own test: something that shows, beyond every kind of space
// and the zero-width characters.
bool Shows(const QByteArray& word) {
    for (QChar c : QString::fromUtf8(word))
        if (!c.isSpace() && c != u'\u200B' && c != u'\u200C' && c != u'\u200D' && c != u'\u2060' &&
            c != u'\uFEFF')
            return true;
    return false;
}

void CheckText(const char* what, const QByteArray& value) {
    if (!value.isValidUtf8()) Fault(what, value);
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x09) Fault(what, value);
}

void CheckRead(const ReadResult& read) {
    for (const Record& r : read.records) {
        if (!Shows(r.word)) Fault("a word of blanks", r.word);
        CheckText("a word", r.word);
        CheckText("a meaning", r.meaning);
    }
    const FileNotes& notes = read.notes;
    if (!notes.further.empty() && notes.further.size() != read.records.size())
        Fault("further columns that are not the records'",
              QByteArray::number(notes.further.size()));
    for (const QByteArray& further : notes.further) CheckText("a further column", further);
    std::size_t last = 0;
    for (std::size_t i = 0; i < notes.windows1252.size(); ++i) {
        const std::size_t at = notes.windows1252[i];
        if (at >= read.records.size() || (i > 0 && at <= last))
            Fault("an entry read as Windows-1252 out of place", QByteArray::number(qulonglong(at)));
        last = at;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Format format = data[0] & 1 ? Format::Tsv : Format::Csv;
    const Encoding encoding = data[0] & 2 ? Encoding::Windows1252 : Encoding::Utf8;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const ReadResult read = ReadRecords(bytes, format, encoding);
    if (!read.Ok()) {
        if (read.error.isEmpty()) Fault("a refusal without a word", bytes);
        return 0;
    }
    CheckRead(read);
    // What came in goes out and comes back as it was: the writer's file is plain UTF-8.
    Writer writer(format);
    for (const Record& r : read.records) writer.Add(r.word, r.meaning);
    const ReadResult back = ReadRecords(writer.Buffer(), format);
    if (!back.Ok()) Fault("its own export refused", back.Message().toUtf8());
    if (back.records.size() != read.records.size() || back.skipped != 0)
        Fault("its own export read otherwise", writer.Buffer());
    for (std::size_t i = 0; i < read.records.size(); ++i)
        if (back.records[i].word != read.records[i].word ||
            back.records[i].meaning != read.records[i].meaning)
            Fault("an entry of its own export read otherwise", read.records[i].word);
    return 0;
}
