// The host's XML document through its interfaces: any text loads or is refused; paths,
// attributes and texts of any characters can be set; and whatever the document writes,
// a document loads again to the same text.
#include "FuzzInput.h"

#include "host/xml/XmlDocument.h"

#include "platform/abi/WideString.h"

#include <algorithm>

using namespace corvelian;

namespace {

template <class T> struct Ref {
    T* p = nullptr;
    ~Ref()
    {
        if (p)
            p->Release();
    }
};

QString xmlOf(ICVXMLDocument& document)
{
    cv::WideString xml;
    document.GetXML(xml.put());
    return xml.toQString();
}

// A second document loads the text and writes the same text again.
void requireLoadsBack(const QString& xml)
{
    if (xml.isEmpty())
        return;
    Ref<ICVXMLDocument> again{cv::host::createXmlDocument()};
    cv::fuzz::require(again.p->LoadXML(cv::wideArg(xml)) == CV_OK, "what it writes it loads");
    cv::fuzz::require(xmlOf(*again.p) == xml, "what it loads it writes the same");
}

// A record as a save writes it: a new element under path, each word of value
// set on it as an attribute of that name, then all of them again; only then
// read back.
void appendRecord(ICVXMLDocument& document, const QString& path, const QString& name,
                  const QString& value)
{
    Ref<TCVXMLNode> parent;
    Ref<TCVXMLNode> record;
    document.GetNodeByPath(cv::wideArg(path), &parent.p);
    if (document.AppendChild(parent.p, cv::wideArg(name), &record.p) != CV_OK)
        return;
    const QStringList words = value.split(u' ', Qt::SkipEmptyParts);
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& word : words)
            record.p->SetAttribute(cv::wideArg(word), cv::wideArg(word + QString::number(pass)));
    for (const QString& word : words) {
        cv::WideString read;
        if (record.p->GetAttribute(cv::wideArg(word), read.put()) == CV_OK)
            cv::fuzz::require(read.toQString() == word + u'1',
                              "a record answers the value set last");
    }
}

// One operation "<letter>path\tname\tvalue" on the document.
void apply(ICVXMLDocument& document, const QString& operation)
{
    if (operation.isEmpty())
        return;
    const QStringList fields = operation.mid(1).split(u'\t');
    const QString path = fields.value(0);
    const QString name = fields.value(1);
    // An ABI string ends at its first NUL.
    const QString value = fields.value(2).section(QChar(0), 0, 0);
    Ref<TCVXMLNode> node;
    cv::WideString out;
    switch (operation.front().unicode()) {
    case u'n':
        document.NewDocument(cv::wideArg(path));
        return;
    case u'a': {
        Ref<TCVXMLNode> parent;
        document.GetNodeByPath(cv::wideArg(path), &parent.p);
        document.AppendChild(parent.p, cv::wideArg(name), &node.p);
        break;
    }
    case u'g':
        document.GetNodeByPath(cv::wideArg(path), &node.p);
        break;
    case u'r':
        return appendRecord(document, path, name, value);
    default:
        document.ForceNodeByPath(cv::wideArg(path), &node.p);
    }
    if (!node.p)
        return;
    node.p->SetAttribute(cv::wideArg(name), cv::wideArg(value));
    node.p->GetAttribute(cv::wideArg(name), out.put());
    // A text of blanks alone is not kept by a load (as by XML parsers by default, which
    // take it for the indentation between elements), and a load reads a CR in a text as
    // a line end (LF), as XML requires; such texts are left out here.
    const bool blanksOnly =
        !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) {
            return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
        });
    if (operation.front() == u't' && !blanksOnly && !value.contains(u'\r'))
        node.p->SetText(cv::wideArg(value));
    if (operation.front() == u'v') {
        CvVariant number;
        CvVariantInit(&number);
        number.vt = CV_VT_R8;
        number.r8 = value.toDouble();
        node.p->SetAttributeValue(cv::wideArg(name), &number);
    }
    node.p->GetText(out.put());
    node.p->GetNodeName(out.put());
    node.p->GetXML(out.put());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> parts = cv::fuzz::parts(data, size, 6);
    Ref<ICVXMLDocument> document{cv::host::createXmlDocument()};
    if (document.p->LoadXML(cv::wideArg(parts[0])) == CV_OK)
        requireLoadsBack(xmlOf(*document.p));
    for (std::size_t i = 1; i < parts.size(); ++i)
        apply(*document.p, parts[i]);
    requireLoadsBack(xmlOf(*document.p));
    return 0;
}
