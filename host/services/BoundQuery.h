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

} // namespace cv::host
