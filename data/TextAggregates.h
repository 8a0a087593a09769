#pragma once

namespace tavrel {

class Database;

namespace TextAggregates {

// Defines the aggregate longest_word(text) on the connection `db`: the longest word (characters
// between blanks) of all the values, the first met of equal length; NULL when there is none.
// Reading the rows' texts inside SQLite is what lets a report size a column of a million rows in
// a fraction of a second.
void define(Database& db);

} // namespace TextAggregates
} // namespace tavrel
