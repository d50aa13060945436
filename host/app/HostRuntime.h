// The reference host put together for a run: its database, script store,
// settings, user, resources, XML documents and the "CV.System" package, and
// the module loaded into it.
#pragma once

#include "HostOptions.h"
#include "HostTempFolders.h"
#include "ModuleLoader.h"

#include "host/HostDatabase.h"
#include "host/ReferenceHost.h"
#include "host/services/HostServices.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace cv::host {

class HostRuntime {
public:
    // Asked for the database password when a server refuses a connection
    // string without one (the reason given); nullopt: the user gave none.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& reason)>;

    // The embedded database the options name, being opened on a worker
    // thread while the caller does other start work (reading the schema is
    // most of the cost); not valid when the options name something else or
    // nothing that exists yet, which the runtime then opens itself.
    using DatabaseOpening = std::future<std::shared_ptr<HostDatabase>>;
    static DatabaseOpening startOpening(const HostOptions& options);

    // Opens (or builds) the database, or takes the one being opened, and
    // sets the host up; throws cv::Exception when the database cannot be
    // used.
    explicit HostRuntime(const HostOptions& options, PasswordPrompt askPassword = {},
                         DatabaseOpening opening = {});
    ~HostRuntime();

    ReferenceHost& host() { return m_host; }
    HostDatabase& database() { return *m_database; }
    // The host's services; their context holds the seams that answer the
    // search, preview and design windows without a person.
    HostServices& services() { return m_services; }

    // Loads the module and creates its extension; throws cv::Exception when
    // the module cannot be loaded.
    void loadModule(const QString& path);
    corvelian::ICVExtention* extension() const { return m_extension.get(); }
    // Releases the extension (the module closes its forms) and calls
    // ReleaseInstance; the library stays loaded until the runtime goes.
    std::int32_t releaseModule();

    struct ExecResult {
        int result = 0;
        QString text;
        QString lastError;
        corvelian::CvStatus status = corvelian::CV_OK;
    };
    // Runs an Execute code. A command (a positive code) the signed-in user
    // holds no grant for under the module's application name is refused
    // without reaching the module, with the reason in the host log.
    ExecResult execute(const ExecRequest& request);
    bool commandGranted(int command);
    bool initialized() const;
    QString lastError() const;

    static QString defaultModulePath();
    static QString defaultDemoPath();
    // Where the log's older entries go unless the options name a file.
    static QString defaultLogPath();

private:
    void openDatabase(const HostOptions& options, const PasswordPrompt& askPassword,
                      DatabaseOpening opening);
    static void requireStaffTable(HostDatabase& database);
    ExecResult refuseCommand(int command);

    // The host's temporary folder: private to this process (mode 0700) and
    // removed with it, so no other user can plant or read its files.
    // Before the folder of this process: the folders of killed hosts go.
    int m_leftFoldersRemoved = removeLeftTempFolders(QDir::tempPath());
    QTemporaryDir m_tempDir{hostTempFolderTemplate(QDir::tempPath())};
    ReferenceHost m_host;
    std::shared_ptr<HostDatabase> m_database;
    std::unique_ptr<ModuleLoader> m_loader;
    HostServices m_services;
    ComPtr<corvelian::ICVExtention> m_extension;
};

} // namespace cv::host
