// The one exception type of the module and of the reference host: a message
// and, where there is one, a numeric code (a host status or a database error).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>

namespace cv {

class Exception : public std::exception {
public:
    explicit Exception(QString message, std::int32_t code = 0)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_code(code)
    {
    }

    const QString& message() const noexcept { return m_message; }
    std::int32_t code() const noexcept { return m_code; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    std::int32_t m_code;
};

// Ends the current user action without a message: the user has already been
// told why (or chose to stop). Event-handler guards let it pass silently;
// everything else treats it as the cv::Exception it is, so that a boundary
// that only knows cv::Exception still stops the action.
class SilentAbort : public Exception {
public:
    // The status COM uses for an aborted operation.
    static constexpr std::int32_t Code = static_cast<std::int32_t>(0x80004004u);

    SilentAbort() : Exception(QStringLiteral("Operation aborted"), Code) {}

    static bool Is(const std::exception& error)
    {
        return dynamic_cast<const SilentAbort*>(&error) != nullptr;
    }
};

// The text of any exception: the message of ours, what() of a standard one.
inline QString ErrorText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("未知错误.");
}

} // namespace cv
