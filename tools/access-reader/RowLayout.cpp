// SPDX-License-Identifier: MIT
#include "RowLayout.h"

#include <algorithm>
#include <vector>

namespace tivor::access {

namespace {

// The top bits of a row's place on its page are flags (deleted, moved), not the place.
constexpr int kPlaceMask = 0x1FFF;

std::string Number(long n) { return std::to_string(n); }
std::string Values(unsigned int n) {
    return Number(n) + (n == 1 ? " variable-length value" : " variable-length values");
}

MdbColumn* Column(MdbTableDef* table, unsigned int i) {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
}

// What the table's definition says every row holds.
struct Expected {
    unsigned int columns = 0;   // null bits: one past the highest column number
    unsigned int variable = 0;  // variable-length values: one past the highest such number
    unsigned int fixedEnd = 0;  // where the fixed-length values end, from the row's start
};

Expected FromDefinition(MdbTableDef* table, unsigned int countBytes) {
    Expected e;
    e.fixedEnd = countBytes;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        const MdbColumn* c = Column(table, i);
        e.columns = std::max(e.columns, static_cast<unsigned int>(c->col_num) + 1);
        if (c->is_fixed)
            e.fixedEnd = std::max(
                e.fixedEnd, countBytes + static_cast<unsigned int>(c->fixed_offset + c->col_size));
        else
            e.variable = std::max(e.variable, c->var_col_num + 1);
    }
    return e;
}

// Where the row is on the page, from the page's list of rows.
bool Place(MdbHandle* mdb, unsigned int row, unsigned int* start, unsigned int* size,
           std::string* why) {
    int raw = 0;
    std::size_t length = 0;
    if (mdb_find_row(mdb, static_cast<int>(row), &raw, &length) != 0 || length == 0) {
        *why = "lies outside its page";
        return false;
    }
    const unsigned int rows = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
    const unsigned int listEnd = mdb->fmt->row_count_offset + 2 + 2 * rows;
    *start = static_cast<unsigned int>(raw & kPlaceMask);
    *size = static_cast<unsigned int>(length);
    if (*start < listEnd) {
        *why = "lies over its page's list of rows";
        return false;
    }
    return true;
}

// Access 2000 and later: the places of the variable-length values, read from the end of
// the row, and the end of the last ("eod") after them.
bool Jet4Places(MdbHandle* mdb, unsigned int start, unsigned int size, unsigned int nullBytes,
                unsigned int variable, const Expected& expected, std::string* why) {
    // Before the null bits: the count (2 bytes), then the places in reverse, eod first.
    const unsigned int tail = nullBytes + 2 + 2 * (variable + 1);
    if (tail > size || size - tail < expected.fixedEnd) {
        *why = "has no room for its " + Values(variable);
        return false;
    }
    const unsigned int listStart = size - tail;
    const unsigned int last = start + size - 1;
    std::vector<unsigned int> at(variable + 1);
    for (unsigned int i = 0; i <= variable; ++i)
        at[i] = mdb_get_int16(mdb->pg_buf, static_cast<int>(last - nullBytes - 3 - 2 * i));
    // Every row holds all the fixed-length values, and the variable-length ones follow.
    if (at[0] != expected.fixedEnd) {
        *why = "has its variable-length values begin at byte " + Number(at[0]) + ", not at " +
               Number(expected.fixedEnd) + " where its fixed-length ones end";
        return false;
    }
    if (!std::is_sorted(at.begin(), at.end())) {
        *why = "has its variable-length values out of order";
        return false;
    }
    if (at[variable] != listStart) {
        *why = "has variable-length values that end at byte " + Number(at[variable]) + ", not at " +
               Number(listStart) + " where their list begins";
        return false;
    }
    return true;
}

// Access 97: the values as libmdb places them (through the row's jump table) lie in the
// row, one after another in their order.
bool Jet3Places(MdbTableDef* table, unsigned int start, unsigned int size,
                const std::vector<MdbField>& fields, const Expected& expected, std::string* why) {
    std::vector<std::pair<unsigned int, const MdbField*>> values;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        if (!Column(table, i)->is_fixed)
            values.emplace_back(Column(table, i)->var_col_num, &fields[i]);
    }
    std::sort(values.begin(), values.end());
    long next = start + expected.fixedEnd;
    for (const auto& v : values) {
        const MdbField& f = *v.second;
        if (f.is_null && f.siz == 0) continue;
        if (f.siz < 0 || f.start < next || f.start + f.siz > long(start + size)) {
            *why = "has its variable-length values out of order";
            return false;
        }
        next = f.start + f.siz;
    }
    return true;
}

}  // namespace

bool DefinitionAgrees(MdbTableDef* table, std::string* why) {
    unsigned int variable = 0;
    for (unsigned int i = 0; i < table->num_cols; ++i)
        variable += Column(table, i)->is_fixed ? 0 : 1;
    // A column deleted may still be counted, so more is no fault.
    if (table->num_var_cols >= variable) return true;
    const unsigned int n = table->num_var_cols;
    *why = "counts " + Number(n) +
           (n == 1 ? " variable-length column" : " variable-length columns") + ", but defines " +
           Number(variable);
    return false;
}

bool RowLaidOut(MdbTableDef* table, const MdbColumn& id, std::string* why) {
    MdbHandle* mdb = table->entry->mdb;
    const bool jet3 = IS_JET3(mdb);
    const unsigned int countBytes = jet3 ? 1 : 2;
    unsigned int start = 0, size = 0;
    why->clear();
    // mdb_fetch_row has moved on past the row it read.
    if (table->cur_row == 0 || !Place(mdb, table->cur_row - 1, &start, &size, why)) {
        if (why->empty()) *why = "lies outside its page";
        return false;
    }
    const Expected expected = FromDefinition(table, countBytes);
    if (size < countBytes) {
        *why = "is too short to hold its count of columns";
        return false;
    }
    const unsigned int columns =
        jet3 ? mdb_get_byte(mdb->pg_buf, start) : mdb_get_int16(mdb->pg_buf, start);
    if (columns < expected.columns) {
        *why =
            "holds " + Number(columns) + " columns, but its table has " + Number(expected.columns);
        return false;
    }
    const unsigned int nullBytes = (columns + 7) / 8;
    if (countBytes + nullBytes + (table->num_var_cols ? countBytes : 0) > size) {
        *why = "is too short for its " + Number(columns) + " columns";
        return false;
    }
    const unsigned int last = start + size - 1;
    if (table->num_var_cols > 0) {
        const unsigned int variable =
            jet3 ? mdb_get_byte(mdb->pg_buf, static_cast<int>(last - nullBytes))
                 : mdb_get_int16(mdb->pg_buf, static_cast<int>(last - nullBytes - 1));
        if (variable < expected.variable) {
            *why = "holds " + Values(variable) + ", but its table has " + Number(expected.variable);
            return false;
        }
        if (!jet3 && !Jet4Places(mdb, start, size, nullBytes, variable, expected, why))
            return false;
    }
    std::vector<MdbField> fields(table->num_cols);
    if (mdb_crack_row(table, static_cast<int>(start), size, fields.data()) < 0) {
        *why = "cannot be taken apart into its values";
        return false;
    }
    if (jet3 && !Jet3Places(table, start, size, fields, expected, why)) return false;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        const MdbColumn* c = Column(table, i);
        if (c == &id && fields[i].is_null) {
            *why = "has no Id";
            return false;
        }
        if (!c->is_fixed && fields[i].is_null && fields[i].siz != 0) {
            *why = std::string("has its ") + c->name + " marked as having no value, but " +
                   Number(fields[i].siz) + " bytes there";
            return false;
        }
    }
    return true;
}

}  // namespace tivor::access
