// The state behind the reference host's interface objects. Objects handed to
// a module share it, so it outlives the host while the module still holds
// references.
#pragma once

#include "FaultInjector.h"
#include "HostConfig.h"
#include "HostLog.h"

#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"

#include <corvelian/Interfaces.h>

#include <QMap>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <vector>

namespace cv::host {

// The rows of one query on the host's connection.
struct QueryResult {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
};
using QueryRunner = std::function<QueryResult(const QString& sql)>;

struct FormNotice {
    int kind = 0;
    corvelian::CvHandle handle = 0;
    corvelian::CvHandle icon = 0;
    QString caption;
};

struct MessageRequest {
    corvelian::CvHandle owner = 0;
    int value1 = 0;
    int flags = 0;
    int value2 = 0;
    QString caption;
    QString text;
};

struct ProgressCall {
    QString text;
    int kind = 0;
};

struct HostState {
    HostConfig config;
    HostLog log;
    // What the module told the host, the latest kRecordsKept of each: a
    // session that runs all day keeps a bounded record.
    static constexpr std::size_t kRecordsKept = 256;
    std::deque<FormNotice> formNotices;
    std::deque<MessageRequest> messages;
    std::deque<ProgressCall> progress;
    template <class T> static void record(std::deque<T>& records, T entry)
    {
        records.push_back(std::move(entry));
        if (records.size() > kRecordsKept)
            records.pop_front();
    }

    // Answers ShowMessage; without one the host answers 1 (OK).
    std::function<int(const MessageRequest&)> messageHandler;
    // Runs the SQL of query tables; without one, opening a query fails.
    QueryRunner queryRunner;
    // Host scripts by number when config.scripts has none (the database's
    // script store); without one, unknown numbers give an empty script.
    std::function<QString(int number)> scriptSource;
    // Creates the host's XML documents; without one, creating fails.
    std::function<ComPtr<corvelian::ICVXMLDocument>()> xmlDocumentFactory;

    // Counts every call on the host's objects and fails those a test asks
    // to fail; shared by every object the host hands out.
    FaultInjectorPtr faults = std::make_shared<FaultInjector>();

    ComPtr<corvelian::ICVUnknown> connectionObject;
    ComPtr<corvelian::ICVUnknown> secondConnection;
    ComPtr<corvelian::ICVUnknown> resourceModule;
    // Packages by name ("CV.System", "Cv.Print") and by interface name.
    QMap<QString, ComPtr<corvelian::ICVExtention>> packages;
    QMap<QString, ComPtr<corvelian::ICVExtention>> interfacePackages;
};

} // namespace cv::host
