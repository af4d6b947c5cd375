// SPDX-License-Identifier: MIT
#include "Catalog.h"

#include <cstdio>
#include <string>

namespace tivor::access {

namespace {

// Access keeps its list of objects in the table MSysObjects, defined on page 2.
constexpr unsigned long kCatalogPage = 2;

// Counts the rows that can be fetched from MSysObjects against the number its definition declares.
// The entry is filled in by hand, so opening the table does not depend on the very list being
// checked.
bool CatalogWhole(MdbHandle* mdb) {
    MdbCatalogEntry entry{};
    entry.mdb = mdb;
    entry.object_type = MDB_TABLE;
    entry.table_pg = kCatalogPage;
    std::snprintf(entry.object_name, sizeof entry.object_name, "%s", "MSysObjects");
    MdbTableDef* table = mdb_read_table(&entry);
    if (!table) return false;
    // Counting stops one row past the declared number: with 5 declared, a sixth row makes rows 6,
    // which fails the comparison below.
    unsigned int rows = 0;
    if (mdb_read_columns(table)) {
        mdb_rewind_table(table);
        while (rows <= table->num_rows && mdb_fetch_row(table)) ++rows;
    }
    // Without the column test, a definition with no columns and 0 declared rows would pass as
    // whole.
    const bool whole = table->num_cols > 0 && rows == table->num_rows;
    mdb_free_tabledef(table);
    return whole;
}

MdbCatalogEntry* Entry(MdbHandle* mdb, unsigned int i) {
    return static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
}

bool Listed(MdbHandle* mdb, const char* name) {
    if (!mdb->catalog) return false;
    for (unsigned int i = 0; i < mdb->catalog->len; ++i) {
        if (g_ascii_strcasecmp(Entry(mdb, i)->object_name, name) == 0) return true;
    }
    return false;
}

// The first page past the end that the list of tables refers to, or 0.
unsigned long PastTheEnd(MdbHandle* mdb, unsigned long pages) {
    if (!mdb->catalog) return 0;
    for (unsigned int i = 0; i < mdb->catalog->len; ++i) {
        // Pages count from 0, so in a file of 10 pages the last is 9 and a table on page 10 is
        // reported.
        if (Entry(mdb, i)->table_pg >= pages) return Entry(mdb, i)->table_pg;
    }
    return 0;
}

}  // namespace

Found FindTable(MdbHandle* mdb, const char* name, unsigned long pages) {
    Found found;
    found.table = mdb_read_table_by_name(mdb, const_cast<gchar*>(name), MDB_TABLE);
    if (found.table) return found;
    // A name that is listed but did not open points to its own definition, so this comes before
    // the checks of the whole list.
    if (Listed(mdb, name)) {
        found.damaged = true;
        found.why = std::string("the definition of the ") + name + " table cannot be read";
    } else if (!CatalogWhole(mdb)) {
        found.damaged = true;
        found.why = "its list of tables cannot be read whole";
    } else if (const unsigned long page = PastTheEnd(mdb, pages)) {
        found.damaged = true;
        found.why = "a table is kept on page " + std::to_string(page) + ", past its end";
    }
    // With table null and damaged still false, the file simply has no such table.
    return found;
}

}  // namespace tivor::access
