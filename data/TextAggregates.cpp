/*
 * Registers longest_word as a SQLite aggregate. step() runs once per row and keeps the longest
 * blank-separated word so far in a heap object, whose pointer sits in SQLite's per-call aggregate
 * slot. finish() hands that word to SQLite, which copies it (SQLITE_TRANSIENT), then frees the
 * object. define() has to be called on each connection that uses the function.
 */
#include "data/TextAggregates.h"

#include "data/Database.h"

#include <sqlite3.h>

#include <string>

namespace tavrel::TextAggregates {

namespace {

struct Longest
{
    std::string word;
    long long length = 0; // in characters
};

// Where the aggregate keeps its state: SQLite's zeroed slot, holding a pointer made on the first
// row; null when no row came (or memory ran out).
Longest** slotOf(sqlite3_context* context, bool make)
{
    // Asking with size 0, as finish() does, returns null when step() never allocated the slot;
    // that is how a group of only NULLs, or no rows, yields NULL.
    return static_cast<Longest**>(sqlite3_aggregate_context(context, make ? sizeof(Longest*) : 0));
}

void step(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL)
        return;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const int bytes = sqlite3_value_bytes(values[0]);
    Longest** slot = slotOf(context, true);
    if (!text || !slot) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!*slot)
        *slot = new Longest;
    Longest* state = *slot;
    int start = 0;
    long long characters = 0;
    // Running up to i == bytes measures the last word, which has no blank after it. Lengths count
    // UTF-8 lead bytes, so "café" counts 4 though it is 5 bytes. Only a strictly longer word
    // replaces the kept one, so the first of equal length stays.
    for (int i = 0; i <= bytes; ++i) {
        if (i == bytes || text[i] == ' ') {
            if (characters > state->length) {
                state->length = characters;
                state->word.assign(text + start, size_t(i - start));
            }
            start = i + 1;
            characters = 0;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++characters; // a byte that starts a character
        }
    }
}

void finish(sqlite3_context* context)
{
    Longest** slot = slotOf(context, false);
    if (!slot || !*slot || (*slot)->length == 0)
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, (*slot)->word.data(), int((*slot)->word.size()),
                            SQLITE_TRANSIENT);
    if (slot) {
        delete *slot;
        *slot = nullptr;
    }
}

} // namespace

void define(Database& db)
{
    const int rc = sqlite3_create_function_v2(db.handle(), "longest_word", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                              &step, &finish, nullptr);
    if (rc != SQLITE_OK)
        db.raise(rc);
}

} // namespace tavrel::TextAggregates
