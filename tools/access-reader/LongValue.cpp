// SPDX-License-Identifier: MIT
#include "LongValue.h"

#include <cstdint>
#include <set>

namespace tivor::access {

namespace {

std::size_t PageSize(MdbHandle* mdb) { return static_cast<std::size_t>(mdb->fmt->pg_size); }

// What the top byte of a Memo header says about where its bytes are.
enum Where : std::uint32_t { InRow = 0x80, OnePage = 0x40, Pages = 0x00 };
constexpr unsigned char kDataPage = 0x01;
constexpr std::size_t kPointer = 4;  // each piece of a chain starts with where the next is

std::string Number(std::size_t n) { return std::to_string(n); }

// The bytes of one long-value row (page number << 8 | row), read into page's buffer.
bool Piece(MdbHandle* mdb, std::uint32_t pageRow, const unsigned char** start, std::size_t* size) {
    void* page = nullptr;
    int offset = 0;
    std::size_t length = 0;
    if (mdb_find_pg_row(mdb, static_cast<int>(pageRow), &page, &offset, &length) != 0) return false;
    // Long values are kept on data pages; a page of another kind (or one past the end,
    // which libmdb gives as zeros) does not hold them.
    if (static_cast<const unsigned char*>(page)[0] != kDataPage) return false;
    if (offset < 0 || static_cast<std::size_t>(offset) + length > PageSize(mdb)) return false;
    *start = static_cast<const unsigned char*>(page) + offset;
    *size = length;
    return true;
}

// Follows a chain of pieces until it ends, every piece read once, never past declared.
bool Chain(MdbHandle* mdb, std::uint32_t pageRow, std::size_t declared, std::string* bytes,
           std::string* why) {
    std::set<std::uint32_t> seen;
    while (pageRow) {
        if (!seen.insert(pageRow).second) {
            *why = "runs in a circle through its pages";
            return false;
        }
        const unsigned char* start = nullptr;
        std::size_t size = 0;
        if (!Piece(mdb, pageRow, &start, &size) || size <= kPointer) {
            *why =
                "goes on to page " + Number(pageRow >> 8) + ", which does not hold its next part";
            return false;
        }
        if (bytes->size() + size - kPointer > declared) {
            *why = "has more parts than the " + Number(declared) + " bytes it declares";
            return false;
        }
        bytes->append(reinterpret_cast<const char*>(start) + kPointer, size - kPointer);
        pageRow = static_cast<std::uint32_t>(mdb_get_int32(const_cast<unsigned char*>(start), 0));
    }
    return true;
}

bool Memo(MdbHandle* mdb, const MdbColumn& column, std::string* bytes, std::string* why) {
    if (column.cur_value_len < MDB_MEMO_OVERHEAD) {
        *why = "has a header that is cut short";
        return false;
    }
    const std::uint32_t head =
        static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, column.cur_value_start));
    const std::size_t declared = head & 0xFFFFFF;
    const std::uint32_t pageRow =
        static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, column.cur_value_start + 4));
    // Kept elsewhere, the value leaves only its header in the row.
    const std::uint32_t where = head >> 24;
    if ((where == OnePage || where == Pages) && column.cur_value_len != MDB_MEMO_OVERHEAD) {
        *why = "has a header that says it is kept on other pages, with " +
               Number(static_cast<std::size_t>(column.cur_value_len - MDB_MEMO_OVERHEAD)) +
               " bytes after it in the row";
        return false;
    }
    bytes->reserve(declared);
    switch (where) {
        case InRow:
            bytes->assign(reinterpret_cast<const char*>(mdb->pg_buf) + column.cur_value_start +
                              MDB_MEMO_OVERHEAD,
                          column.cur_value_len - MDB_MEMO_OVERHEAD);
            break;
        case OnePage: {
            const unsigned char* start = nullptr;
            std::size_t size = 0;
            if (!Piece(mdb, pageRow, &start, &size)) {
                *why = "is kept on page " + Number(pageRow >> 8) + ", which does not hold it";
                return false;
            }
            bytes->assign(reinterpret_cast<const char*>(start), size);
            break;
        }
        case Pages:
            if (!Chain(mdb, pageRow, declared, bytes, why)) return false;
            break;
        default:
            *why = "has a header that Access does not write";
            return false;
    }
    if (bytes->size() != declared) {
        *why =
            "declares " + Number(declared) + " bytes, but " + Number(bytes->size()) + " were found";
        return false;
    }
    return true;
}

}  // namespace

bool StoredBytes(MdbHandle* mdb, const MdbColumn& column, std::string* bytes, std::string* why) {
    bytes->clear();
    if (column.cur_value_len == 0) return true;  // NULL or empty
    if (column.cur_value_start < 0 || column.cur_value_len < 0 ||
        static_cast<std::size_t>(column.cur_value_start) + column.cur_value_len > PageSize(mdb)) {
        *why = "lies outside its page";
        return false;
    }
    if (column.col_type == MDB_MEMO) return Memo(mdb, column, bytes, why);
    if (column.col_size > 0 && column.cur_value_len > column.col_size) {
        *why = "is longer than its column allows";
        return false;
    }
    bytes->assign(reinterpret_cast<const char*>(mdb->pg_buf) + column.cur_value_start,
                  column.cur_value_len);
    return true;
}

}  // namespace tivor::access
