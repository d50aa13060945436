// The host's privileges (ICVPrivileges) for the logged-in employee, from
// cv_grants(employee_id, command, action, application): a row with no action
// grants the command; a row with an action grants that named action. An
// action is defined when any employee holds it. A command grant holds for
// the application (the module's package name) it is granted under.
#pragma once

#include "ServiceContext.h"

#include "host/HostObject.h"

#include <memory>

namespace cv::host {

class HostDatabase;

// Whether employee holds the grant for command under application (compared
// without regard to case). Throws cv::Exception when the grants cannot be read.
bool commandGrantedTo(HostDatabase& database, int employee, int command,
                      const QString& application);

class HostPrivileges : public HostObject<corvelian::ICVPrivileges> {
public:
    explicit HostPrivileges(std::shared_ptr<ServiceContext> context)
        : HostObject(QStringLiteral("ICVPrivileges"), 1.0, context->faults),
          m_context(std::move(context))
    {
    }

    std::int32_t CV_CALL CheckCommand(std::int32_t command, const char16_t* appName,
                                      std::int32_t flags) override;
    std::int32_t CV_CALL IsAllowed(const char16_t* actionName) override;
    std::int32_t CV_CALL IsDefined(const char16_t* actionName) override;

protected:
    ~HostPrivileges() override = default;

private:
    // 1 when the statement returns a row; 0 also when it fails (the reason is
    // kept as last error): a privilege that cannot be read is not granted.
    // The call is counted as the operation at `where`.
    std::int32_t exists(const QString& sql, const QVariant& value,
                        const std::source_location& where = std::source_location::current());

    std::shared_ptr<ServiceContext> m_context;
};

} // namespace cv::host
