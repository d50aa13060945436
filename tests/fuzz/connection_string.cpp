// ADO connection strings: any text resolves to a target or a clear refusal; a value
// read back from the ODBC string of a SQL Server provider is the one given.
#include "FuzzInput.h"

#include "platform/abi/Exception.h"
#include "platform/db/ConnectionString.h"

using namespace cv::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> parts = cv::fuzz::parts(data, size, 2);
    const QString& text = parts[0];
    for (const char* key : {"Provider", "Data Source", "User ID", "Password", "Initial Catalog",
                            "Extended Properties"})
        connectionStringValue(text, QString::fromLatin1(key));
    connectionStringValue(text, parts[1]);
    try {
        resolveConnectionString(text);
    } catch (const cv::Exception&) {
    }

    // A password of any characters survives the mapping to ODBC.
    QString password = parts[1];
    password.remove(QChar(0));
    const QString quoted = u'"' + QString(password).replace(u'"', QStringLiteral("\"\"")) + u'"';
    const ConnectionTarget target = resolveConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=h,1433;Password=") + quoted);
    QString odbc = connectionStringValue(target.target, QStringLiteral("PWD"));
    cv::fuzz::require(odbc == password.trimmed() || odbc == password,
                      "a quoted password reaches the ODBC string");
    return 0;
}
