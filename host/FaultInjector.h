// Host calls that fail on purpose, so that a test can see what a module does
// when its host fails. Every operation of every interface object the host
// hands a module counts one call here on entry (the application, the system
// library, query tables and their fields, connections, XML documents and
// nodes, the packages and the service objects they create; not the reference
// counting and QueryInterface of ComObject). A call fails when a rule says so
// or when it is the n-th counted since failCall(n): it then answers a failing
// status (0 for operations that answer a plain value) and its object's last
// error reads "主程序拒绝了调用 <operation>.".
//
// Header-only, so that every host library (the XML service has no other link
// to the host's core) can count its calls.
#pragma once

#include "platform/abi/Exception.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <string_view>

namespace cv::host {

class FaultInjector {
public:
    // Answers whether a call fails, given its operation ("NotifyForm",
    // "WriteLog") and its detail (the title of a log entry, else empty).
    using Rule = std::function<bool(const QString& operation, const QString& detail)>;
    // Sees every counted call: its number and qualified name
    // ("HostApplication::NotifyForm").
    using Observer = std::function<void(std::uint64_t number, const QString& call)>;

    void setRule(Rule rule) { m_rule = std::move(rule); }
    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // Restarts the count: the n-th call from now fails (1: the next one);
    // 0 fails none.
    void failCall(std::uint64_t n)
    {
        m_count = 0;
        m_failAt = n;
        m_failed.clear();
    }
    // Calls counted since the last failCall.
    std::uint64_t calls() const { return m_count; }
    // The qualified name of the call that failed by position; empty when
    // none has.
    const QString& failed() const { return m_failed; }

    // Counts one call made at `where` (an operation of a host object);
    // answers whether it fails.
    bool fails(const std::source_location& where, const QString& detail = QString())
    {
        ++m_count;
        const bool positioned = m_failAt != 0 && m_count == m_failAt;
        if (!positioned && !m_rule && !m_observer)
            return false;
        const QString call = qualifiedName(where.function_name());
        if (m_observer)
            m_observer(m_count, call);
        if (positioned)
            m_failed = call;
        return positioned || (m_rule && m_rule(operationOf(call), detail));
    }

    // Counts one call and raises the failure when it fails.
    void enter(const std::source_location& where, const QString& detail = QString())
    {
        if (fails(where, detail))
            throw Exception(QStringLiteral("主程序拒绝了调用 %1.")
                                .arg(operationOf(qualifiedName(where.function_name()))));
    }

    // "virtual CvStatus cv::host::HostApplication::NotifyForm(const ...)" →
    // "HostApplication::NotifyForm".
    static QString qualifiedName(std::string_view function)
    {
        function = function.substr(0, function.find('('));
        const std::size_t space = function.rfind(' ');
        if (space != std::string_view::npos)
            function = function.substr(space + 1);
        constexpr std::string_view prefix = "cv::host::";
        if (function.substr(0, prefix.size()) == prefix)
            function = function.substr(prefix.size());
        return QString::fromLatin1(function.data(), qsizetype(function.size()));
    }
    static QString operationOf(const QString& call)
    {
        const qsizetype scope = call.lastIndexOf(QLatin1String("::"));
        return scope < 0 ? call : call.mid(scope + 2);
    }

private:
    Rule m_rule;
    Observer m_observer;
    std::uint64_t m_count = 0;
    std::uint64_t m_failAt = 0;
    QString m_failed;
};

using FaultInjectorPtr = std::shared_ptr<FaultInjector>;

// Counts a call on `faults` when there is one; what host objects call on entry.
inline void enterHostCall(const FaultInjectorPtr& faults, const std::source_location& where,
                          const QString& detail = QString())
{
    if (faults)
        faults->enter(where, detail);
}

} // namespace cv::host
