/*
 * Gives each host process a private temporary folder named after its pid, and clears away folders
 * left by hosts of the same user whose process no longer exists.
 */
#include "HostTempFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace cv::host {

namespace {

const QString kPrefix = QStringLiteral("corvelian-host-");

bool processGone(qint64 pid)
{
    // Signal 0 only checks whether the pid exists; only ESRCH counts as gone, so a live process of
    // another user (EPERM) keeps its folder. The range check rejects pids that would not fit
    // pid_t.
    return pid > 0 && pid <= 0x7fffffff && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

QString hostTempFolderTemplate(const QString& parent)
{
    return parent + QLatin1Char('/') + kPrefix + QString::number(::getpid()) +
           QStringLiteral("-XXXXXX");
}

int removeLeftTempFolders(const QString& parent)
{
    static const QRegularExpression name(QStringLiteral("^corvelian-host-(\\d+)-[^/]+$"));
    int removed = 0;
    const QFileInfoList folders =
        QDir(parent).entryInfoList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        const QRegularExpressionMatch m = name.match(folder.fileName());
        // Symlinks, folders of other owners and folders of living processes are skipped; only a
        // matching name with a dead pid is removed.
        if (!m.hasMatch() || folder.isSymLink() || folder.ownerId() != ::getuid() ||
            !processGone(m.captured(1).toLongLong()))
            continue;
        if (QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace cv::host
