// The module wired in process on a reference host over a database file, with
// the director (who may approve) signed in: the form benchmarks' host.
#pragma once

#include "host/app/HostRuntime.h"
#include "platform/abi/ComPtr.h"

#include <corvelian/Interfaces.h>

#include <QString>

#include <memory>

class QWidget;

namespace cv::bench {

class ModuleInProcess {
public:
    explicit ModuleInProcess(const QString& databasePath);
    ~ModuleInProcess();
    ModuleInProcess(const ModuleInProcess&) = delete;
    ModuleInProcess& operator=(const ModuleInProcess&) = delete;

    // Opens the command as the host does; answers its form (by object name).
    QWidget* open(int command, const QString& formName);
    host::HostRuntime& runtime() { return *m_runtime; }

private:
    std::unique_ptr<host::HostRuntime> m_runtime;
    ComPtr<corvelian::ICVExtention> m_extension;
};

} // namespace cv::bench
