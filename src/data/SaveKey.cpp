/*
 * Hands out one save key per distinct request and keeps it until a changed request or confirm()
 * starts over.
 */
#include "SaveKey.h"

#include <QUuid>

namespace cv::data {

QString SaveKey::keyFor(const QString& request)
{
    if (m_key.isEmpty() || request != m_request) {
        m_key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_request = request;
    }
    return m_key;
}

void SaveKey::confirm()
{
    m_key.clear();
    m_request.clear();
}

} // namespace cv::data
