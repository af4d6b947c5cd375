// SPDX-License-Identifier: MIT
// tivor-access-reader FILE: prints every row of an Access (Jet) file's EngToMalay table.
//
// Access files are read with libmdb, which is not hardened against damaged or hostile
// files, so this runs as a process of its own: a crash or a hang here is reported by the
// program that started it, never shared with it. Nothing else includes libmdb.
//
// What the file declares is checked against what it holds: the rows its table declares,
// the layout of every row, the length of every Memo value, its list of tables; and the
// rows against each other (no Id twice) and their text against what text holds (no
// control character below U+0009). A file that does not hold what it declares is refused
// as damaged, never read in part.
//
// Output on standard output (what libmdb itself prints there goes to standard error),
// byte-exact:
//   "TIVOR-ACCESS 2\n"
//   "N <rows the table declares>\n"
//   per row: "R <id> <word bytes> <meaning bytes> <unreadable>\n" then the word's and the
//            meaning's UTF-8 bytes (a NULL value has 0 bytes); unreadable is 0, or 1 when
//            the word and 2 when the meaning (3: both) held characters that could not be
//            read, which came over as U+FFFD (or "?" in an Access 97 file)
//   "E <rows>\n"
// On failure a line "tivor-access-reader: <why>" on stderr and one of the exit codes below
// (libmdb may write its own warnings there before it).
#include "Catalog.h"
#include "JetText.h"
#include "Limits.h"
#include "LongValue.h"
#include "RowLayout.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fdopen _fdopen
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>

using namespace tivor::access;

namespace {

enum Exit {
    Ok = 0,
    Usage = 64,
    CannotOpen = 65,
    NoTable = 66,
    NoColumns = 67,
    Damaged = 69,
    TooLong = 70,
};

// Far beyond what the program gives the reader (two minutes in all).
constexpr unsigned int kMostSeconds = 600;

constexpr const char* kTable = "EngToMalay";
constexpr std::size_t kIdBuffer = 64;  // the Id as libmdb writes it

// The rows go out on a stream of their own: libmdb prints to standard output on some
// files, which is sent to standard error instead.
FILE* RowStream() {
    std::fflush(stdout);
    const int rows = dup(fileno(stdout));
    if (rows < 0 || dup2(fileno(stderr), fileno(stdout)) < 0) return nullptr;
#ifdef _WIN32
    // The rows are bytes: no CR may be put before a line feed in them.
    _setmode(rows, _O_BINARY);
#endif
    return fdopen(rows, "wb");
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "tivor-access-reader: %s\n", message.c_str());
    return code;
}

int FindColumn(MdbTableDef* table, const char* name) {
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (g_ascii_strcasecmp(column->name, name) == 0) return static_cast<int>(i);
    }
    return -1;
}

MdbColumn* Column(MdbTableDef* table, int index) {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, index));
}

// An Access 97 file's text is in the code page its header names, which libmdb converts.
Text DecodeCodePage(MdbHandle* mdb, const std::string& bytes) {
    Text text;
    if (bytes.empty()) return text;
    text.utf8.assign(bytes.size() * 3 + 1, '\0');  // a byte is at most 3 bytes of UTF-8
    const int size =
        mdb_unicode2ascii(mdb, bytes.data(), bytes.size(), text.utf8.data(), text.utf8.size());
    text.utf8.resize(static_cast<std::size_t>(std::max(size, 0)));
    // libmdb puts "?" for each byte it cannot convert.
    const auto marks = [](const std::string& s) { return std::count(s.begin(), s.end(), '?'); };
    text.unreadable = static_cast<int>(std::max<long>(0, marks(text.utf8) - marks(bytes)));
    return text;
}

Text Decode(MdbHandle* mdb, const std::string& bytes) {
    if (IS_JET3(mdb)) return DecodeCodePage(mdb, bytes);
    return DecodeJet4Text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The first character below U+0009 (NUL and the controls before the tab) in text; no
// word or meaning holds one, but a value that took in another's bytes often does.
const char* ControlCharacter(const std::string& utf8) {
    for (const char& c : utf8) {
        if (static_cast<unsigned char>(c) < 0x09) return &c;
    }
    return nullptr;
}

// Where a row is, for the user: "row 7 of EngToMalay", counted from 1 as read.
std::string RowName(unsigned long row) { return "row " + std::to_string(row) + " of " + kTable; }

// Every row, checked; the exit code.
int PrintRows(MdbHandle* mdb, MdbTableDef* table, const int columns[3], FILE* out) {
    MdbColumn* text[2] = {Column(table, columns[1]), Column(table, columns[2])};
    for (MdbColumn* c : text) {
        if (c->col_type != MDB_TEXT && c->col_type != MDB_MEMO)
            return Fail(NoColumns,
                        std::string(kTable) + "'s column " + c->name + " does not hold text");
        // Access keeps text among the variable-length values, always.
        if (c->is_fixed)
            return Fail(Damaged, "the definition of the " + std::string(kTable) +
                                     " table gives its text column " + c->name + " a fixed length");
    }
    const int idType = Column(table, columns[0])->col_type;
    if (idType != MDB_BYTE && idType != MDB_INT && idType != MDB_LONGINT)
        return Fail(NoColumns, std::string(kTable) + "'s column Id does not hold whole numbers");
    std::string bytes, why;
    if (!DefinitionAgrees(table, &why))
        return Fail(Damaged, "the definition of the " + std::string(kTable) + " table " + why);
    const MdbColumn& idColumn = *Column(table, columns[0]);
    mdb_set_bind_size(mdb, kIdBuffer);
    char id[kIdBuffer + 1] = {};
    int idLength = 0;
    mdb_bind_column(table, columns[0] + 1, id, &idLength);
    mdb_rewind_table(table);
    std::fprintf(out, "N %u\n", table->num_rows);
    unsigned long rows = 0;
    std::unordered_set<std::string> ids;
    while (mdb_fetch_row(table)) {
        if (++rows > table->num_rows)
            return Fail(Damaged, "the " + std::string(kTable) + " table declares " +
                                     std::to_string(table->num_rows) + " rows, but holds more");
        // Nothing of a row is taken before its layout is known to be sound.
        if (!RowLaidOut(table, idColumn, &why)) return Fail(Damaged, RowName(rows) + " " + why);
        const std::string idText(id, std::min<std::size_t>(std::max(idLength, 0), kIdBuffer));
        const std::string place = RowName(rows) + " (Id " + idText + ")";
        if (!ids.insert(idText).second)
            return Fail(Damaged, place + " has the Id of a row before it");
        Text values[2];
        for (int i = 0; i < 2; ++i) {
            const std::string what = i == 0 ? "the word" : "the meaning";
            if (!StoredBytes(mdb, *text[i], &bytes, &why))
                return Fail(Damaged, what + " of " + place + " " + why);
            values[i] = Decode(mdb, bytes);
            if (const char* c = ControlCharacter(values[i].utf8)) {
                char code[8];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned char>(*c));
                return Fail(Damaged, what + " of " + place + " holds the control character " +
                                         code + ", which no text holds");
            }
        }
        const int unreadable = (values[0].unreadable ? 1 : 0) | (values[1].unreadable ? 2 : 0);
        std::fprintf(out, "R %s %zu %zu %d\n", idText.c_str(), values[0].utf8.size(),
                     values[1].utf8.size(), unreadable);
        std::fwrite(values[0].utf8.data(), 1, values[0].utf8.size(), out);
        std::fwrite(values[1].utf8.data(), 1, values[1].utf8.size(), out);
        // No one reads on (the program stopped reading, or is gone): no need to go on.
        if (std::ferror(out)) return Fail(CannotOpen, "cannot write the rows");
    }
    if (rows != table->num_rows)
        return Fail(Damaged, "the " + std::string(kTable) + " table declares " +
                                 std::to_string(table->num_rows) + " rows, but " +
                                 std::to_string(rows) + " could be read");
    std::fprintf(out, "E %lu\n", rows);
    return std::fflush(out) == 0 ? Ok : Fail(CannotOpen, "cannot write the rows");
}

int Read(MdbHandle* mdb, std::uintmax_t fileSize, FILE* out) {
    if (fileSize % static_cast<std::uintmax_t>(mdb->fmt->pg_size) != 0)
        return Fail(Damaged, "it ends inside a page: the file was cut short");
    const auto pages = static_cast<unsigned long>(fileSize / mdb->fmt->pg_size);
    Found found = FindTable(mdb, kTable, pages);
    if (!found.table) {
        if (found.damaged) return Fail(Damaged, found.why);
        return Fail(NoTable, std::string("no ") + kTable + " table");
    }
    int code = NoColumns;
    if (!mdb_read_columns(found.table)) {
        code = Fail(Damaged, std::string("the columns of the ") + kTable + " table cannot be read");
    } else {
        const int columns[3] = {FindColumn(found.table, "Id"), FindColumn(found.table, "Istilah"),
                                FindColumn(found.table, "IstilahDesc")};
        if (columns[0] < 0 || columns[1] < 0 || columns[2] < 0)
            code = Fail(NoColumns,
                        std::string(kTable) + " lacks the column Id, Istilah or IstilahDesc");
        else
            code = PrintRows(mdb, found.table, columns, out);
    }
    mdb_free_tabledef(found.table);
    return code;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) return Fail(Usage, "usage: tivor-access-reader FILE");
    BoundMemory();
    BoundTime(kMostSeconds, TooLong);
    FILE* out = RowStream();
    if (!out) return Fail(CannotOpen, "cannot write the rows");
    // At once, so that a slow start (a virus scanner's look at a new program, say) is not
    // taken for libmdb looping on the file.
    std::fputs("TIVOR-ACCESS 2\n", out);
    std::fflush(out);
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(argv[1], error);
    MdbHandle* mdb = error ? nullptr : mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb) return Fail(CannotOpen, "not an Access database that can be read");
    const int code = Read(mdb, fileSize, out);
    mdb_close(mdb);
    return code;
}
