// The host's private temporary folders: one per process, named after it
// ("corvelian-host-<pid>-XXXXXX" in the system's temporary folder), so that a
// host started later can tell the folders of hosts that were killed.
#pragma once

#include <QString>

namespace cv::host {

// The QTemporaryDir template of this process's folder under `parent`.
QString hostTempFolderTemplate(const QString& parent);

// Removes the folders under `parent` that hosts of this user left behind:
// named by the template, owned by the user, of a process that is gone.
// Answers how many went; a folder that cannot be removed is left alone.
int removeLeftTempFolders(const QString& parent);

} // namespace cv::host
