// SPDX-License-Identifier: MIT
// Fuzzes libmdb itself, as tivor-access-reader calls it: it opens the bytes from memory,
// finds EngToMalay and reads every row. libmdb is not hardened against hostile files, which
// is why the program reads them in a process of its own; this target finds quickly the
// inputs that bring that process down or make it loop, for fuzz_access and the tests to
// replay through the program's own path.
#include <glib.h>
#include <mdbtools.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // libmdb may write to the buffer it is given; it gets a copy.
    std::vector<std::uint8_t> bytes(data, data + size);
    MdbHandle* mdb = mdb_open_buffer(bytes.data(), bytes.size(), MDB_NOFLAGS);
    if (!mdb) return 0;
    mdb_set_bind_size(mdb, 1 << 16);
    if (MdbTableDef* table =
            mdb_read_table_by_name(mdb, const_cast<gchar*>("EngToMalay"), MDB_TABLE)) {
        mdb_read_columns(table);
        mdb_rewind_table(table);
        std::vector<std::vector<char>> values(table->num_cols, std::vector<char>((1 << 16) + 1));
        std::vector<int> lengths(table->num_cols);
        for (unsigned int i = 0; i < table->num_cols; ++i)
            mdb_bind_column(table, static_cast<int>(i) + 1, values[i].data(), &lengths[i]);
        for (int rows = 0; rows < 100000 && mdb_fetch_row(table); ++rows) {
        }
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    return 0;
}
