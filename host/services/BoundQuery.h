// Statements of the host's own windows (searches, report sections) on the
// host's database, with their :name parameters bound by a lookup.
#pragma once

#include "host/HostState.h"

#include <QVariant>

#include <functional>

namespace cv::host {

class HostDatabase;

// The value for a parameter name; a null QVariant binds NULL.
using ParameterLookup = std::function<QVariant(const QString& name)>;

// The rows of `sql` with every :name bound through `lookup`: all of them, or
// the first maxRows when it is not negative (the statement is closed without
// fetching the rest). Only one statement that writes nothing runs (these texts
// come from people editing the host's stores); anything else fails before it
// runs. Throws cv::Exception with the database's message.
QueryResult runBoundQuery(HostDatabase& database, const QString& sql, const ParameterLookup& lookup,
                          qsizetype maxRows = -1);

// What a statement that people wrote into a report template may take, so
// that no template can freeze or exhaust the host: its time (measured
// through SQLite's progress handler while it runs and its rows are fetched;
// a connection of another driver is not timed) and its rows.
struct QueryLimits {
    int milliseconds = 5000;
    qsizetype rows = 10000;
};

// runBoundQuery within `limits`. A statement that runs too long is stopped;
// one that returns more rows is refused. Both throw cv::Exception with a
// message for the user.
QueryResult runLimitedQuery(HostDatabase& database, const QString& sql,
                            const ParameterLookup& lookup, const QueryLimits& limits);

} // namespace cv::host
