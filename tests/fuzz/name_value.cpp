// Name=value lists: any text splits into lines that survive a round trip through text(),
// and a value set under a line's name is the value read back.
#include "FuzzInput.h"

#include "platform/text/NameValueList.h"

using cv::text::NameValueList;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> parts = cv::fuzz::parts(data, size, 3);
    NameValueList list = NameValueList::fromText(parts[0]);
    cv::fuzz::require(NameValueList::fromText(list.text()) == list, "text() reads back");
    for (int i = 0; i < list.count(); ++i) {
        const QString name = list.name(i);
        if (name.isEmpty())
            continue;
        cv::fuzz::require(list.indexOfName(name) <= i, "a line's name is found");
    }
    // A name and value without line breaks, NUL or "=" in the name.
    QString name = parts[1];
    QString value = parts[2];
    for (QString* s : {&name, &value})
        s->remove(u'\r').remove(u'\n').remove(QChar(0));
    name.remove(u'=');
    if (!name.isEmpty()) {
        const int before = list.count();
        const bool named = list.indexOfName(name) >= 0;
        list.setValue(name, value);
        if (value.isEmpty()) // deletes the first line of that name (a later one may remain)
            cv::fuzz::require(list.count() == before - (named ? 1 : 0), "an empty value deletes");
        else
            cv::fuzz::require(list.value(name) == value, "setValue then value");
        cv::fuzz::require(NameValueList::fromText(list.text()) == list, "text() reads back");
    }
    return 0;
}
