// SPDX-License-Identifier: MIT
// tivor-access-reader FILE: prints every row of an Access (Jet) file's EngToMalay table.
//
// Access files are read with libmdb, which is not hardened against damaged or hostile
// files, so this runs as a process of its own: a crash or a hang here is reported by the
// program that started it, never shared with it. Nothing else includes libmdb.
//
// Output on stdout, byte-exact:
//   "TIVOR-ACCESS 1\n"
//   per row: "R <id> <word bytes> <meaning bytes>\n" then the word's and the meaning's
//            UTF-8 bytes (a NULL value has 0 bytes)
//   "E <rows>\n"
// On failure nothing but a message on stderr and one of the exit codes below.
// glib first: mdbtools.h would otherwise include it inside extern "C", which its C++
// parts do not survive. The Windows build has libmdb's own small stand-in for GLib.
#ifndef TIVOR_LIBMDB_FAKE_GLIB
#include <glib.h>
#endif
#include <mdbtools.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum Exit { kOk = 0, kUsage = 64, kCannotOpen = 65, kNoTable = 66, kNoColumns = 67, kTooLong = 68 };

// libmdb cuts every value to its bind size without a word; a value that fills the buffer
// may have been cut, and is refused rather than stored short.
constexpr std::size_t kBindSize = std::size_t{8} << 20;

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return code;
}

int FindColumn(MdbTableDef* table, const char* name) {
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (g_ascii_strcasecmp(column->name, name) == 0) return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
    // The rows are bytes: no CR may be put before a line feed in them.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc != 2) return Fail(kUsage, "usage: tivor-access-reader FILE");
    MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb) return Fail(kCannotOpen, "not an Access database that can be read");
    mdb_set_bind_size(mdb, kBindSize);
    MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>("EngToMalay"), MDB_TABLE);
    if (!table) {
        mdb_close(mdb);
        return Fail(kNoTable, "no EngToMalay table");
    }
    mdb_read_columns(table);
    const int columns[3] = {FindColumn(table, "Id"), FindColumn(table, "Istilah"),
                            FindColumn(table, "IstilahDesc")};
    if (!columns[0] || !columns[1] || !columns[2]) {
        mdb_free_tabledef(table);
        mdb_close(mdb);
        return Fail(kNoColumns, "EngToMalay lacks the column Id, Istilah or IstilahDesc");
    }
    mdb_rewind_table(table);
    std::vector<std::vector<char>> values(3, std::vector<char>(kBindSize + 1));
    int lengths[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) mdb_bind_column(table, columns[i], values[i].data(), &lengths[i]);
    std::fputs("TIVOR-ACCESS 1\n", stdout);
    long rows = 0;
    while (mdb_fetch_row(table)) {
        for (int i = 1; i < 3; ++i) {
            if (static_cast<std::size_t>(lengths[i]) + 1 >= kBindSize) {
                mdb_free_tabledef(table);
                mdb_close(mdb);
                return Fail(kTooLong, "row " + std::to_string(rows + 1) +
                                          ": a value is longer than Tivor can read whole");
            }
        }
        std::fprintf(stdout, "R %.*s %d %d\n", lengths[0], values[0].data(), lengths[1],
                     lengths[2]);
        std::fwrite(values[1].data(), 1, static_cast<std::size_t>(lengths[1]), stdout);
        std::fwrite(values[2].data(), 1, static_cast<std::size_t>(lengths[2]), stdout);
        ++rows;
    }
    std::fprintf(stdout, "E %ld\n", rows);
    mdb_free_tabledef(table);
    mdb_close(mdb);
    return std::fflush(stdout) == 0 ? kOk : Fail(kCannotOpen, "cannot write the rows");
}
