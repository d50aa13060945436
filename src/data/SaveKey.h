// Exactly-once saves. Every save document carries a key in the attribute
// "SaveKey" of its root element. The database's procedures record the key of
// each document they commit and answer a document whose key they hold with
// success, changing nothing; a procedure that does not know the attribute
// ignores it. So when the connection drops after the server committed and
// the user, told the save failed, saves again, nothing happens twice.
//
// A form keeps one SaveKey for its saves: a save that sends what the last
// unconfirmed save sent keeps that save's key; any other save gets a new one.
#pragma once

#include <QString>

namespace cv::data {

inline const QString SaveKeyAttribute = QStringLiteral("SaveKey");

class SaveKey {
public:
    // The key for a save sending `request`: the document's text without the
    // key and whatever else the call sends.
    QString keyFor(const QString& request);
    // The last save went through: the next one is a new save.
    void confirm();

private:
    QString m_request;
    QString m_key;
};

} // namespace cv::data
