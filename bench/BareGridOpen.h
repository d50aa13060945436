// The limit a list window over a query is measured against: a bare
// sqlite3_step loop reads every cell of the result into the least table
// model a view needs (numbers as numbers, text as the UTF-8 bytes SQLite
// gives, turned into display text only when painted), and a plain
// QTableView shows it until its first page is painted.
#pragma once

#include <span>
#include <string_view>

struct sqlite3;
class QTableView;

namespace cv::bench {

// Runs `sql` on `db` into a new model of `view` (the previous one is freed),
// shows the view and paints it; answers the number of rows. Throws
// cv::Exception when SQLite refuses the statement.
int BareGridOpen(QTableView& view, sqlite3* db, const char* sql);

// A text bound to the statement's parameter `name` (":SearchText").
struct BoundText {
    const char* name;
    std::string_view text;
};

// The same for a statement whose named parameters are bound to texts,
// reading at most maxRows rows when it is not negative.
int BareGridOpen(QTableView& view, sqlite3* db, const char* sql,
                 std::span<const BoundText> parameters, int maxRows = -1);

} // namespace cv::bench
