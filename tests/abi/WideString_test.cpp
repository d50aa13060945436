// Texts that cross the ABI arrive as they were sent, whatever character they
// start with.
#include "host/xml/XmlDocument.h"
#include "platform/abi/ComPtr.h"
#include "platform/abi/Variant.h"
#include "platform/abi/WideString.h"

#include <corvelian/Interfaces.h>

#include <gtest/gtest.h>

#include <string>

using namespace corvelian;

namespace {

QString units(const std::u16string& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

// U+FEFF and U+FFFE are characters here, not byte order marks: a name pasted
// from a file may start with the first, and no text may be byte-swapped.
const std::u16string kTexts[] = {u"\uFEFF阿司匹林", u"\uFEFF", u"\uFFFE1", u"\uFFFE阿",
                                 u"a\uFEFFb"};

TEST(WideString, EveryConversionKeepsALeadingByteOrderCharacter)
{
    for (const std::u16string& text : kTexts) {
        const QString expected = units(text);
        const cv::WideString wide(expected);
        EXPECT_EQ(wide.toQString(), expected);
        EXPECT_EQ(cv::fromWideZ(text.c_str()), expected);
        CvVariant value;
        CvVariantInit(&value);
        cv::toCvVariant(expected, &value);
        EXPECT_EQ(cv::fromCvVariant(value).toString(), expected);
        CvVariantClear(&value);
    }
}

TEST(WideString, AnAttributeReadBackFromTheHostDocumentIsTheTextSet)
{
    auto document = cv::ComPtr<ICVXMLDocument>::adopt(cv::host::createXmlDocument());
    cv::ComPtr<TCVXMLNode> node;
    ASSERT_EQ(document->ForceNodeByPath(u"/Root/Ie", node.put()), CV_OK);
    for (const std::u16string& text : kTexts) {
        ASSERT_EQ(node->SetAttribute(u"v", text.c_str()), CV_OK);
        cv::WideString read;
        ASSERT_EQ(node->GetAttribute(u"v", read.put()), CV_OK);
        EXPECT_EQ(read.toQString(), units(text));
    }
}

} // namespace
