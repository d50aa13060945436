// The XML document service as a module sees it: every call goes through the
// ABI interfaces.
#include "host/xml/Utf16.h"
#include "host/xml/XmlDocument.h"

#include <corvelian/Interfaces.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvelian;

namespace {

// Owns one reference to an interface.
template <class T> class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already holds without calling AddRef, so the pointer must
    // come from a call that handed one out, such as createXmlDocument or an out parameter.
    explicit Ref(T* adopted) : m_p(adopted) {}
    Ref(Ref&& other) noexcept : m_p(other.detach()) {}
    // Assignment is deleted, so a Ref is never reassigned; move construction stays so helpers like
    // force can return one by value.
    Ref& operator=(Ref&&) = delete;
    ~Ref()
    {
        // An out parameter left null by a failing call costs nothing here.
        if (m_p)
            m_p->Release();
    }
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    // Hands out the raw slot without releasing what it holds, so it is meant for empty Refs.
    // Reusing one across calls only works when each call fails and leaves it null, as the
    // parent-refusal case expects.
    T** put() { return &m_p; }
    // Gives up the pointer without calling Release; the move constructor and the lifetime case,
    // which releases by hand first, rely on that.
    T* detach() { return std::exchange(m_p, nullptr); }

private:
    T* m_p = nullptr;
};

// Takes an out string: UTF-8 for readable comparisons, and frees it.
std::string take(CvBStr text)
{
    // A null out string gives an empty result, and CvFreeString is called on it either way.
    std::string result;
    // The view is sized by CvStringLen rather than by searching for a terminator.
    cv::host::appendUtf8(result, std::u16string_view(text ? text : u"", CvStringLen(text)));
    CvFreeString(text);
    return result;
}

// Takes an out string as it is, and frees it.
std::u16string takeWide(CvBStr text)
{
    // Keeps the UTF-16 code units exactly, for comparisons where replacement characters and
    // surrogate pairs must match unit for unit.
    std::u16string result(text ? text : u"", CvStringLen(text));
    CvFreeString(text);
    return result;
}

// Test literals are written in UTF-8 and converted to the UTF-16 form every interface method
// takes.
std::u16string u16(const std::string& utf8)
{
    return cv::host::toUtf16(utf8);
}

// EXPECT rather than ASSERT: a failing GetXML is recorded, and the comparison still runs on
// whatever came back, which reads as an empty string when null.
std::string xmlOf(ICVXMLDocument* document)
{
    CvBStr text = nullptr;
    EXPECT_EQ(document->GetXML(&text), CV_OK);
    return take(text);
}

std::string xmlOf(TCVXMLNode* node)
{
    CvBStr text = nullptr;
    EXPECT_EQ(node->GetXML(&text), CV_OK);
    return take(text);
}

// Works for documents and nodes alike, since both expose GetLastError with the same shape.
template <class T> std::string lastError(T* object)
{
    CvBStr text = nullptr;
    EXPECT_EQ(object->GetLastError(&text), CV_OK);
    return take(text);
}

// A missing attribute still answers CV_OK and reads back as an empty string.
std::string attribute(TCVXMLNode* node, const char16_t* name)
{
    CvBStr text = nullptr;
    EXPECT_EQ(node->GetAttribute(name, &text), CV_OK);
    return take(text);
}

// Sets the type tag and the one field named by the member pointer, converting the value first, so
// 7 becomes an i4 of 7. CvVariantInit runs first so the rest of the variant starts initialised.
template <class T, class V> CvVariant variant(std::uint16_t vt, T CvVariant::*field, V value)
{
    CvVariant v;
    CvVariantInit(&v);
    v.vt = vt;
    v.*field = T(value);
    return v;
}

// Each case gets its own document from createXmlDocument, with no root element until NewDocument,
// ForceNodeByPath or LoadXML gives it one.
class XmlDocumentTest : public testing::Test {
protected:
    // ForceNodeByPath creates whatever elements along the path are missing; on failure the
    // document's last error is printed with the assertion.
    Ref<TCVXMLNode> force(const char16_t* path)
    {
        Ref<TCVXMLNode> node;
        EXPECT_EQ(doc->ForceNodeByPath(path, node.put()), CV_OK) << lastError(doc.get());
        return node;
    }

    // AppendChild always adds a new element, even when a sibling of that name exists.
    Ref<TCVXMLNode> append(TCVXMLNode* parent, const char16_t* name)
    {
        Ref<TCVXMLNode> node;
        EXPECT_EQ(doc->AppendChild(parent, name, node.put()), CV_OK) << lastError(doc.get());
        return node;
    }

    Ref<ICVXMLDocument> doc{cv::host::createXmlDocument()};
};

// GetXML prefixes this declaration without an encoding, while SaveToFile writes one with
// encoding="UTF-8".
constexpr const char* kDecl = R"(<?xml version="1.0"?>)";

TEST_F(XmlDocumentTest, BuildsASaveDocumentInAttributeForm)
{
    // Serialisation has no whitespace between elements, attributes come out in the order first
    // set, and empty elements close themselves.
    ASSERT_EQ(doc->NewDocument(u"Root"), CV_OK);
    Ref<TCVXMLNode> param = force(u"/Root/Param/Ie");
    // An i4 variant of 7 is written as the attribute text "7".
    const CvVariant userId = variant(CV_VT_I4, &CvVariant::i4, 7);
    EXPECT_EQ(param->SetAttributeValue(u"UserID", &userId), CV_OK);
    EXPECT_EQ(param->SetAttribute(u"UserName", u"张三"), CV_OK);

    Ref<TCVXMLNode> table = force(u"/Root/VDZ1");
    for (int n = 1; n <= 2; ++n) {
        // Appending twice yields two Ie siblings rather than reusing the first.
        Ref<TCVXMLNode> row = append(table.get(), u"Ie");
        const CvVariant recordId = variant(CV_VT_I4, &CvVariant::i4, n);
        EXPECT_EQ(row->SetAttributeValue(u"RecordID", &recordId), CV_OK);
        EXPECT_EQ(row->SetAttribute(u"VAA07", n == 1 ? u"101" : u"102"), CV_OK);
        if (n == 1) {
            EXPECT_EQ(row->SetAttribute(u"BBY01", u"5"), CV_OK);
        }
    }

    const std::string body = R"(<Root><Param><Ie UserID="7" UserName="张三"/></Param>)"
                             R"(<VDZ1><Ie RecordID="1" VAA07="101" BBY01="5"/>)"
                             R"(<Ie RecordID="2" VAA07="102"/></VDZ1></Root>)";
    // Only the document's text carries the declaration; the root and table nodes print just their
    // own subtree.
    EXPECT_EQ(xmlOf(doc.get()), kDecl + body);
    Ref<TCVXMLNode> root;
    ASSERT_EQ(doc->GetRootElement(root.put()), CV_OK);
    EXPECT_EQ(xmlOf(root.get()), body);
    EXPECT_EQ(
        xmlOf(table.get()),
        R"(<VDZ1><Ie RecordID="1" VAA07="101" BBY01="5"/><Ie RecordID="2" VAA07="102"/></VDZ1>)");
}

TEST_F(XmlDocumentTest, BuildsAFormList)
{
    ASSERT_EQ(doc->NewDocument(u"FormList"), CV_OK);
    Ref<TCVXMLNode> list;
    // GetNodeByPath finds the root element that NewDocument created.
    ASSERT_EQ(doc->GetNodeByPath(u"/FormList", list.put()), CV_OK);
    EXPECT_EQ(list->SetAttribute(u"Ver", u"2.8"), CV_OK);
    Ref<TCVXMLNode> item = append(list.get(), u"Item");
    EXPECT_EQ(item->SetAttribute(u"ID", u"1"), CV_OK);
    EXPECT_EQ(item->SetAttribute(u"FormClass", u"TfrmA"), CV_OK);
    // Setting empty text adds no text node, so this Item still closes itself in the expected
    // output.
    EXPECT_EQ(item->SetText(u""), CV_OK);
    Ref<TCVXMLNode> second = append(list.get(), u"Item");
    EXPECT_EQ(second->SetText(u"开立"), CV_OK);

    EXPECT_EQ(xmlOf(doc.get()),
              std::string(kDecl) + R"(<FormList Ver="2.8">)" +
                  R"(<Item ID="1" FormClass="TfrmA"/><Item>开立</Item></FormList>)");
    CvBStr name = nullptr;
    ASSERT_EQ(item->GetNodeName(&name), CV_OK);
    EXPECT_EQ(take(name), "Item");
}

// A second SetAttribute on an existing name replaces the value where it stands, so a stays ahead
// of b.
TEST_F(XmlDocumentTest, SetAttributeReplacesAValueInPlace)
{
    Ref<TCVXMLNode> node = force(u"/R");
    EXPECT_EQ(node->SetAttribute(u"a", u"1"), CV_OK);
    EXPECT_EQ(node->SetAttribute(u"b", u"2"), CV_OK);
    EXPECT_EQ(node->SetAttribute(u"a", u"3"), CV_OK);
    EXPECT_EQ(xmlOf(node.get()), R"(<R a="3" b="2"/>)");
    EXPECT_EQ(attribute(node.get(), u"a"), "3");
    EXPECT_EQ(attribute(node.get(), u"missing"), "");
}

TEST_F(XmlDocumentTest, SettingAnAttributeAgainReplacesItOnAppendedRecords)
{
    Ref<TCVXMLNode> table = force(u"/Root");
    Ref<TCVXMLNode> row = append(table.get(), u"Ie");
    EXPECT_EQ(row->SetAttribute(u"a", u"1"), CV_OK);
    EXPECT_EQ(row->SetAttribute(u"b", u"2"), CV_OK);
    EXPECT_EQ(row->SetAttribute(u"a", u"3"), CV_OK);
    const CvVariant four = variant(CV_VT_I4, &CvVariant::i4, 4);
    // SetAttributeValue on an existing name replaces it too: b becomes "4", not a second b.
    EXPECT_EQ(row->SetAttributeValue(u"b", &four), CV_OK);
    // Another node of the same element adds an attribute; the first one sees it.
    Ref<TCVXMLNode> same;
    // The path leads to the first Ie, which is the same element row wraps, so both nodes edit one
    // element rather than copies.
    ASSERT_EQ(doc->GetNodeByPath(u"/Root/Ie", same.put()), CV_OK);
    EXPECT_EQ(same->SetAttribute(u"c", u"5"), CV_OK);
    // The c added through the other node is found and replaced here, leaving one c with the value
    // "6".
    EXPECT_EQ(row->SetAttribute(u"c", u"6"), CV_OK);
    EXPECT_EQ(row->SetAttribute(u"d", u"7"), CV_OK);
    // The next record names its attributes in another order.
    Ref<TCVXMLNode> next = append(table.get(), u"Ie");
    // Attribute order is kept per element: this record lists b before a because it set b first.
    EXPECT_EQ(next->SetAttribute(u"b", u"1"), CV_OK);
    EXPECT_EQ(next->SetAttribute(u"a", u"2"), CV_OK);
    EXPECT_EQ(next->SetAttribute(u"b", u"3"), CV_OK);
    EXPECT_EQ(xmlOf(table.get()), R"(<Root><Ie a="3" b="4" c="6" d="7"/><Ie b="3" a="2"/></Root>)");
}

TEST_F(XmlDocumentTest, ManyAttributeNamesStayDistinct)
{
    // Names set again among the first few hundred, then past the names a
    // document keeps converted, all on one appended element.
    Ref<TCVXMLNode> row = append(force(u"/Root").get(), u"Ie");
    // Names run a0, a1, …, and each value starts out equal to its own name.
    const auto name = [](int n) { return u16("a" + std::to_string(n)); };
    std::set<int> again;
    // Sets every name in the range once, then sets the listed names again to "x" and records them,
    // so the expected text knows which values changed.
    const auto setNames = [&](int from, int to, std::initializer_list<int> setAgain) {
        for (int n = from; n < to; ++n)
            ASSERT_EQ(row->SetAttribute(name(n).c_str(), name(n).c_str()), CV_OK);
        for (const int n : setAgain)
            ASSERT_EQ(row->SetAttribute(name(n).c_str(), u"x"), CV_OK);
        again.insert(setAgain);
    };
    setNames(0, 200, {0, 62, 63, 64, 199});
    setNames(200, 4200, {1, 100, 4094, 4095, 4096, 4199});
    // Every name must appear exactly once and in first-set order, with "x" only for names set a
    // second time.
    std::string expected = "<Ie";
    for (int n = 0; n < 4200; ++n)
        expected += " a" + std::to_string(n) + "=\"" +
                    (again.count(n) ? "x" : "a" + std::to_string(n)) + "\"";
    EXPECT_EQ(xmlOf(row.get()), expected + "/>");
}

TEST_F(XmlDocumentTest, SetTextReplacesOwnTextAndKeepsChildElements)
{
    Ref<TCVXMLNode> node = force(u"/R");
    // SetText replaces only the element's own text; the child C appended afterwards stays after
    // it.
    EXPECT_EQ(node->SetText(u"old"), CV_OK);
    Ref<TCVXMLNode> child = append(node.get(), u"C");
    EXPECT_EQ(node->SetText(u"new"), CV_OK);
    EXPECT_EQ(xmlOf(node.get()), "<R>new<C/></R>");
    CvBStr text = nullptr;
    ASSERT_EQ(node->GetText(&text), CV_OK);
    EXPECT_EQ(take(text), "new");
    // Null text removes the element's own text, as empty text does, and leaves C in place.
    EXPECT_EQ(node->SetText(nullptr), CV_OK);
    EXPECT_EQ(xmlOf(node.get()), "<R><C/></R>");
    EXPECT_EQ(xmlOf(child.get()), "<C/>"); // the child element is still usable
}

TEST_F(XmlDocumentTest, EscapesMarkupAndKeepsChineseAndSupplementaryCharacters)
{
    Ref<TCVXMLNode> node = force(u"/R");
    // In a double-quoted attribute, & < and " are escaped while > and the single quote stay
    // literal.
    EXPECT_EQ(node->SetAttribute(u"a", u"x&y<z>\"q'"), CV_OK);
    // A non-ASCII attribute name and a character outside the BMP, a surrogate pair in UTF-16, come
    // out as plain UTF-8.
    EXPECT_EQ(node->SetAttribute(u"名称", u"阿司匹林 \U0001D11E"), CV_OK);
    // In element text, < & and > are escaped, while both quote characters stay literal.
    EXPECT_EQ(node->SetText(u"1 < 2 & 3 > \"2\" '"), CV_OK);
    // ">" needs no escape inside a quoted attribute value.
    const std::string expected = R"(<R a="x&amp;y&lt;z>&quot;q'" 名称="阿司匹林 𝄞">)"
                                 R"(1 &lt; 2 &amp; 3 &gt; "2" '</R>)";
    EXPECT_EQ(xmlOf(doc.get()), kDecl + expected);

    // What is written reads back unchanged, also through a reload.
    CvBStr text = nullptr;
    // The serialised text is loaded into a second document, which must print it unchanged; the
    // string is freed only after LoadXML has read it.
    ASSERT_EQ(doc->GetXML(&text), CV_OK);
    Ref<ICVXMLDocument> copy(cv::host::createXmlDocument());
    ASSERT_EQ(copy->LoadXML(text), CV_OK);
    CvFreeString(text);
    EXPECT_EQ(xmlOf(copy.get()), kDecl + expected);
    Ref<TCVXMLNode> loaded;
    // A path without a leading slash is accepted as well.
    ASSERT_EQ(copy->GetNodeByPath(u"R", loaded.put()), CV_OK);
    // Loading decodes the escapes, so the attribute reads back as the exact text that was set.
    EXPECT_EQ(attribute(loaded.get(), u"a"), "x&y<z>\"q'");
    EXPECT_EQ(attribute(loaded.get(), u"名称"), "阿司匹林 𝄞");
}

TEST_F(XmlDocumentTest, LargeTextsKeepEveryCharacter)
{
    // Many times the serialiser's buffer: its pieces end anywhere in the text.
    Ref<TCVXMLNode> root = force(u"/R");
    std::string body = "<R>";
    // Each row adds the same escaped, multi-byte attribute, so expected text is built in step with
    // the rows.
    for (int n = 0; n < 3000; ++n) {
        Ref<TCVXMLNode> row = append(root.get(), u"E");
        EXPECT_EQ(row->SetAttribute(u"名", u"阿司匹林 \U0001D11E & <"), CV_OK);
        body += R"(<E 名="阿司匹林 𝄞 &amp; &lt;"/>)";
    }
    body += "</R>";
    EXPECT_EQ(xmlOf(doc.get()), kDecl + body);
    // The root node's own text is the same body without the declaration.
    EXPECT_EQ(xmlOf(root.get()), body);
}

TEST(BStrBuilder, PiecesSplitAnywhereGiveTheTextConvertedWhole)
{
    // ASCII runs (one longer than the sixteen bytes converted at once), two-,
    // three- and four-byte characters, and malformed bytes: a lone
    // continuation byte, an encoded surrogate, a character cut short at the end.
    const std::string text = "abcdefghijklmnopqrst\xC3\xA9\xE9\x98\xBF\xF0\x9D\x84\x9E"
                             "x\x80y\xED\xA0\x80z0123456789\xE9\x98";
    // The expected text shows how malformed input maps: the lone continuation byte gives one
    // U+FFFD, the encoded surrogate gives one, and the two-byte cut-off ending gives two.
    const std::u16string expected =
        u"abcdefghijklmnopqrst\u00E9\u963F\U0001D11Ex\uFFFDy\uFFFDz0123456789\uFFFD\uFFFD";
    // The text is 48 bytes, so i and j each take 49 positions and there are 49·50/2 = 1225 splits,
    // empty pieces included. The result must equal the whole conversion, so the builder has to
    // carry partial sequences and ASCII runs across calls.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        for (std::size_t j = i; j <= text.size(); ++j) {
            cv::host::BStrBuilder builder;
            builder.appendUtf8(std::string_view(text).substr(0, i));
            builder.appendUtf8(std::string_view(text).substr(i, j - i));
            builder.appendUtf8(std::string_view(text).substr(j));
            ASSERT_EQ(takeWide(builder.release()), expected) << "split at " << i << ", " << j;
        }
    }
    cv::host::BStrBuilder empty;
    empty.appendUtf8("");
    // A builder that only received empty text releases null rather than an empty string.
    EXPECT_EQ(empty.release(), nullptr);
}

TEST_F(XmlDocumentTest, UnpairedSurrogatesBecomeReplacementCharacters)
{
    Ref<TCVXMLNode> node = force(u"/R");
    // A high surrogate followed by an ordinary unit and a lone low surrogate; each is stored as
    // U+FFFD.
    const char16_t broken[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    EXPECT_EQ(node->SetAttribute(u"v", broken), CV_OK);
    EXPECT_EQ(attribute(node.get(), u"v"), "a\uFFFDb\uFFFD");
}

TEST_F(XmlDocumentTest, ForceNodeByPathCreatesMissingElementsOnce)
{
    Ref<TCVXMLNode> root;
    // A fresh document answers CV_OK with a null root, and its text is empty, without even a
    // declaration.
    EXPECT_EQ(doc->GetRootElement(root.put()), CV_OK);
    EXPECT_EQ(root.get(), nullptr);
    EXPECT_EQ(xmlOf(doc.get()), "");

    force(u"/Root/VEI1");
    // A path without the leading slash reaches the same root.
    force(u"Root/VEJ1/Ie");
    // Forcing a path that already exists creates nothing, so VEI1 appears only once.
    force(u"/Root/VEI1");
    EXPECT_EQ(xmlOf(doc.get()), std::string(kDecl) + "<Root><VEI1/><VEJ1><Ie/></VEJ1></Root>");

    Ref<TCVXMLNode> other;
    // A path naming a different root is refused rather than creating a second root, and the out
    // node stays null.
    EXPECT_EQ(doc->ForceNodeByPath(u"/Other/X", other.put()), CV_E_INVALIDARG);
    EXPECT_EQ(other.get(), nullptr);
    // The error text names the root the document already has.
    EXPECT_NE(lastError(doc.get()).find("Root"), std::string::npos);
}

TEST_F(XmlDocumentTest, GetNodeByPathReportsAMissingNode)
{
    force(u"/Root/VDZ1");
    for (const char16_t* path : {u"/Root/VDZ2", u"/Root/VDZ1/Ie", u"/Other"}) {
        Ref<TCVXMLNode> node;
        // A missing node answers CV_FALSE, not an error status, whether a step is missing below
        // the root or the root name differs; ForceNodeByPath answers CV_E_INVALIDARG for the
        // latter.
        EXPECT_EQ(doc->GetNodeByPath(path, node.put()), CV_FALSE);
        EXPECT_EQ(node.get(), nullptr);
        EXPECT_NE(lastError(doc.get()).find("不存在"), std::string::npos);
    }
}

TEST_F(XmlDocumentTest, RejectsMalformedPathsAndNames)
{
    force(u"/Root");
    // A raw pointer is enough here: every call is expected to fail and leave it null, so there is
    // no reference to release.
    TCVXMLNode* node = nullptr;
    const char* const labels[] = {"empty", "slash", "empty step", "trailing slash", "blank"};
    const char16_t* const paths[] = {u"", u"/", u"/Root//X", u"/Root/", u"/Root/a b"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(doc->ForceNodeByPath(paths[i], &node), CV_E_INVALIDARG) << labels[i];
        EXPECT_EQ(node, nullptr);
        EXPECT_FALSE(lastError(doc.get()).empty());
    }
    EXPECT_EQ(doc->GetNodeByPath(u"", &node), CV_E_INVALIDARG);
    // An element name starting with a digit is refused.
    EXPECT_EQ(doc->NewDocument(u"1Root"), CV_E_INVALIDARG);
    Ref<TCVXMLNode> root = force(u"/Root");
    EXPECT_EQ(doc->AppendChild(root.get(), u"", &node), CV_E_INVALIDARG);
    // An attribute name containing = is refused, and the error names it.
    EXPECT_EQ(root->SetAttribute(u"a=b", u"x"), CV_E_INVALIDARG);
    EXPECT_NE(lastError(root.get()).find("a=b"), std::string::npos);
    EXPECT_NE(lastError(doc.get()).find("a=b"), std::string::npos); // also left on the document
    // None of the refused calls changed the tree.
    EXPECT_EQ(xmlOf(doc.get()), std::string(kDecl) + "<Root/>");
}

TEST_F(XmlDocumentTest, NullOutArgumentsAnswerPointerErrors)
{
    Ref<TCVXMLNode> node = force(u"/R");
    // Each call runs once, in initializer order, and each must answer CV_E_POINTER because an out
    // argument is null; AppendChild does so even with a null parent.
    const CvStatus results[] = {
        doc->GetRootElement(nullptr),
        doc->GetXML(nullptr),
        doc->GetNodeByPath(u"/R", nullptr),
        doc->ForceNodeByPath(u"/R", nullptr),
        doc->AppendChild(node.get(), u"C", nullptr),
        doc->AppendChild(nullptr, u"C", nullptr),
        node->GetNodeName(nullptr),
        node->GetXML(nullptr),
        node->GetText(nullptr),
        node->GetAttribute(u"a", nullptr),
        node->SetAttributeValue(u"a", nullptr),
        doc->GetLastError(nullptr),
        node->GetLastError(nullptr),
    };
    for (const CvStatus status : results)
        EXPECT_EQ(status, CV_E_POINTER);
    // The document records an error message for these refusals.
    EXPECT_FALSE(lastError(doc.get()).empty());
    // The node still prints as empty, so the AppendChild with a null out argument added no child
    // C.
    EXPECT_EQ(xmlOf(node.get()), "<R/>");
}

// A node that some other implementation hands in.
class ForeignNode final : public TCVXMLNode {
public:
    // Refuses every interface and clears the out pointer. AddRef and Release return a fixed 1
    // because the object lives on the stack and counts nothing.
    CvStatus CV_CALL QueryInterface(const CvGuid&, void** object) override
    {
        *object = nullptr;
        return CV_E_NOINTERFACE;
    }
    std::uint32_t CV_CALL AddRef() override { return 1; }
    std::uint32_t CV_CALL Release() override { return 1; }
    // The remaining methods only answer CV_E_NOTIMPL; the document must refuse this node as a
    // parent.
    CvStatus CV_CALL GetNodeName(CvBStr*) override { return CV_E_NOTIMPL; }
    CvStatus CV_CALL SetText(const char16_t*) override { return CV_E_NOTIMPL; }
    CvStatus CV_CALL GetXML(CvBStr*) override { return CV_E_NOTIMPL; }
    CvStatus CV_CALL GetLastError(CvBStr*) override { return CV_E_NOTIMPL; }
    CvStatus CV_CALL GetText(CvBStr*) override { return CV_E_NOTIMPL; }
    CvStatus CV_CALL GetAttribute(const char16_t*, CvBStr*) override { return CV_E_NOTIMPL; }
    CvStatus CV_CALL SetAttribute(const char16_t*, const char16_t*) override
    {
        return CV_E_NOTIMPL;
    }
    CvStatus CV_CALL SetAttributeValue(const char16_t*, const CvVariant*) override
    {
        return CV_E_NOTIMPL;
    }
};

TEST_F(XmlDocumentTest, AppendChildRefusesParentsFromElsewhere)
{
    force(u"/Root");
    Ref<ICVXMLDocument> other(cv::host::createXmlDocument());
    Ref<TCVXMLNode> otherRoot;
    ASSERT_EQ(other->ForceNodeByPath(u"/Root", otherRoot.put()), CV_OK);
    ForeignNode foreign;

    Ref<TCVXMLNode> child;
    // A node from another document is refused, and the error text contains the phrase checked
    // next.
    EXPECT_EQ(doc->AppendChild(otherRoot.get(), u"C", child.put()), CV_E_INVALIDARG);
    EXPECT_NE(lastError(doc.get()).find("另一个"), std::string::npos);
    EXPECT_EQ(doc->AppendChild(&foreign, u"C", child.put()), CV_E_INVALIDARG);
    // A null parent answers CV_E_POINTER rather than CV_E_INVALIDARG.
    EXPECT_EQ(doc->AppendChild(nullptr, u"C", child.put()), CV_E_POINTER);
    // None of the three refusals handed out a child.
    EXPECT_EQ(child.get(), nullptr);
    EXPECT_EQ(xmlOf(doc.get()), std::string(kDecl) + "<Root/>");
    // Neither document gained a child C.
    EXPECT_EQ(xmlOf(other.get()), std::string(kDecl) + "<Root/>");
}

TEST_F(XmlDocumentTest, NodesOfAReplacedTreeRefuseEveryOperation)
{
    Ref<TCVXMLNode> old = force(u"/Root/A");
    // NewDocument replaces the tree, which leaves the earlier node behind.
    ASSERT_EQ(doc->NewDocument(u"Fresh"), CV_OK);

    // Nodes of the replaced tree answer CV_E_FAIL and record an error.
    EXPECT_EQ(old->SetAttribute(u"a", u"1"), CV_E_FAIL);
    EXPECT_FALSE(lastError(old.get()).empty());
    CvBStr text = nullptr;
    EXPECT_EQ(old->GetXML(&text), CV_E_FAIL);
    // A refused GetXML leaves its out string null.
    EXPECT_EQ(text, nullptr);
    Ref<TCVXMLNode> child;
    // The document also refuses such a node as a parent, and only the new root is printed.
    EXPECT_EQ(doc->AppendChild(old.get(), u"C", child.put()), CV_E_FAIL);
    EXPECT_EQ(xmlOf(doc.get()), std::string(kDecl) + "<Fresh/>");
}

TEST_F(XmlDocumentTest, LoadXmlReplacesTheTreeOrKeepsItOnError)
{
    // A UTF-16 declaration and CRLF indentation load fine; the output drops the whitespace-only
    // text between elements and rewrites the declaration without an encoding.
    ASSERT_EQ(doc->LoadXML(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                           u"<FormList>\r\n  <Item ID=\"1\">甲</Item>\r\n</FormList>"),
              CV_OK);
    EXPECT_EQ(xmlOf(doc.get()),
              std::string(kDecl) + R"(<FormList><Item ID="1">甲</Item></FormList>)");

    // Empty input, mismatched tags and text without markup all fail with the parse error phrase,
    // and the loaded tree is kept as it was.
    for (const char16_t* bad : {u"", u"<a><b></a>", u"no markup"}) {
        EXPECT_EQ(doc->LoadXML(bad), CV_E_INVALIDARG);
        EXPECT_NE(lastError(doc.get()).find("解析失败"), std::string::npos);
    }
    EXPECT_EQ(xmlOf(doc.get()),
              std::string(kDecl) + R"(<FormList><Item ID="1">甲</Item></FormList>)");
}

// The label names the case in failure messages, value is what is written, and text is the
// attribute text expected back.
struct VariantCase {
    const char* label;
    CvVariant value;
    const char* text;
};

TEST_F(XmlDocumentTest, VariantValuesBecomeAttributeText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Currency holds ten-thousandths: 125000 → 12.5, 30000 → 3 with no decimals, and -5 → -0.0005.
    // Dates count days from 1899-12-30 with the fraction as time of day: 50829 s is 14 h (50400 s)
    // plus 429 s, which is 7 min 9 s, hence 14:07:09. Milliseconds appear only when nonzero, and
    // -1.25 is the day before at 06:00. Doubles are written plainly up to 1e20 and with an
    // exponent from 1e21 or 1.5e-7; -0 gives "0". The r4 0.1f comes back as "0.1", not the widened
    // double's digits.
    const VariantCase cases[] = {
        {"empty", variant(CV_VT_EMPTY, &CvVariant::i4, 0), ""},
        {"null", variant(CV_VT_NULL, &CvVariant::i4, 0), ""},
        {"i2", variant(CV_VT_I2, &CvVariant::i2, -32768), "-32768"},
        {"i4", variant(CV_VT_I4, &CvVariant::i4, -42), "-42"},
        {"i1", variant(CV_VT_I1, &CvVariant::i1, -5), "-5"},
        {"ui1", variant(CV_VT_UI1, &CvVariant::ui1, 255), "255"},
        {"ui2", variant(CV_VT_UI2, &CvVariant::ui2, 65535), "65535"},
        {"ui4", variant(CV_VT_UI4, &CvVariant::ui4, 4294967295u), "4294967295"},
        {"i8", variant(CV_VT_I8, &CvVariant::i8, std::numeric_limits<std::int64_t>::min()),
         "-9223372036854775808"},
        {"ui8", variant(CV_VT_UI8, &CvVariant::ui8, std::numeric_limits<std::uint64_t>::max()),
         "18446744073709551615"},
        {"r8 fraction", variant(CV_VT_R8, &CvVariant::r8, 0.1), "0.1"},
        {"r8 negative", variant(CV_VT_R8, &CvVariant::r8, -2.5), "-2.5"},
        {"r8 whole", variant(CV_VT_R8, &CvVariant::r8, 100.0), "100"},
        {"r8 small", variant(CV_VT_R8, &CvVariant::r8, 0.000001), "0.000001"},
        {"r8 large", variant(CV_VT_R8, &CvVariant::r8, 1e20), "100000000000000000000"},
        {"r8 huge", variant(CV_VT_R8, &CvVariant::r8, 1e21), "1e+21"},
        {"r8 tiny", variant(CV_VT_R8, &CvVariant::r8, 1.5e-7), "1.5e-07"},
        {"r8 minus zero", variant(CV_VT_R8, &CvVariant::r8, -0.0), "0"},
        {"r8 nan", variant(CV_VT_R8, &CvVariant::r8, nan), "NaN"},
        {"r8 -inf", variant(CV_VT_R8, &CvVariant::r8, -inf), "-INF"},
        {"r4", variant(CV_VT_R4, &CvVariant::r4, 0.1f), "0.1"},
        {"cy", variant(CV_VT_CY, &CvVariant::cy, 125000), "12.5"},
        {"cy whole", variant(CV_VT_CY, &CvVariant::cy, 30000), "3"},
        {"cy small negative", variant(CV_VT_CY, &CvVariant::cy, -5), "-0.0005"},
        {"cy minimum", variant(CV_VT_CY, &CvVariant::cy, std::numeric_limits<std::int64_t>::min()),
         "-922337203685477.5808"},
        {"date epoch", variant(CV_VT_DATE, &CvVariant::date, 0.0), "1899-12-30 00:00:00"},
        {"date time", variant(CV_VT_DATE, &CvVariant::date, 45356 + 50829.0 / 86400),
         "2024-03-05 14:07:09"},
        {"date ms", variant(CV_VT_DATE, &CvVariant::date, 45356 + 50829.123 / 86400),
         "2024-03-05 14:07:09.123"},
        {"date before epoch", variant(CV_VT_DATE, &CvVariant::date, -1.25), "1899-12-29 06:00:00"},
        {"date last", variant(CV_VT_DATE, &CvVariant::date, 2958465.5), "9999-12-31 12:00:00"},
        {"bool true", variant(CV_VT_BOOL, &CvVariant::boolVal, CV_TRUE), "1"},
        {"bool false", variant(CV_VT_BOOL, &CvVariant::boolVal, 0), "0"},
    };
    Ref<TCVXMLNode> node = force(u"/R");
    // Each case overwrites the same attribute and is read back through GetAttribute.
    for (const VariantCase& c : cases) {
        EXPECT_EQ(node->SetAttributeValue(u"v", &c.value), CV_OK) << c.label;
        EXPECT_EQ(attribute(node.get(), u"v"), c.text) << c.label;
    }

    // 维生素C is four UTF-16 units; the string belongs to the variant and is freed by CvVariantClear.
    CvVariant text = variant(CV_VT_BSTR, &CvVariant::bstr, CvAllocStringLen(u"维生素C", 4));
    EXPECT_EQ(node->SetAttributeValue(u"v", &text), CV_OK);
    EXPECT_EQ(attribute(node.get(), u"v"), "维生素C");
    CvVariantClear(&text);
}

TEST_F(XmlDocumentTest, RefusesVariantsItCannotWrite)
{
    // The refused dates are NaN, 2958466, one day past the 9999-12-31 accepted above, and a large
    // negative day count.
    const CvVariant cases[] = {
        variant(9 /* dispatch */, &CvVariant::i8, 0),
        variant(CV_VT_DATE, &CvVariant::date, std::nan("")),
        variant(CV_VT_DATE, &CvVariant::date, 2958466.0),
        variant(CV_VT_DATE, &CvVariant::date, -657435.0),
    };
    Ref<TCVXMLNode> node = force(u"/R");
    EXPECT_EQ(node->SetAttribute(u"v", u"kept"), CV_OK);
    for (const CvVariant& value : cases) {
        // Each refusal records an error and leaves the earlier value in place.
        EXPECT_EQ(node->SetAttributeValue(u"v", &value), CV_E_INVALIDARG) << value.vt;
        EXPECT_FALSE(lastError(node.get()).empty());
        EXPECT_EQ(attribute(node.get(), u"v"), "kept");
    }
    // A text with NUL is refused, not cut at the NUL.
    CvVariant withNul = variant(CV_VT_BSTR, &CvVariant::bstr, CvAllocStringLen(u"前\0后", 3));
    EXPECT_EQ(node->SetAttributeValue(u"v", &withNul), CV_E_INVALIDARG);
    EXPECT_EQ(attribute(node.get(), u"v"), "kept");
    CvVariantClear(&withNul);
}

class TempFile {
public:
    // The process id keeps runs apart, and the non-ASCII file name means SaveToFile must handle
    // such names; the destructor removes the file.
    TempFile()
        : m_path(std::filesystem::temp_directory_path() /
                 ("cv_xml_test_" + std::to_string(::getpid()) + "_病历.xml"))
    {
    }
    ~TempFile() { std::filesystem::remove(m_path); }
    std::u16string name() const { return u16(m_path.string()); }
    std::string read() const
    {
        std::ifstream in(m_path, std::ios::binary);
        // Reads raw bytes with no newline translation, so comparisons see exactly what was
        // written.
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path m_path;
};

TEST_F(XmlDocumentTest, SavesUtf8FilesThatLoadBack)
{
    Ref<TCVXMLNode> row = force(u"/Root/VFK1/Ie");
    EXPECT_EQ(row->SetAttribute(u"VAF22", u"阿莫西林 & 克拉维酸"), CV_OK);
    TempFile file;
    ASSERT_EQ(doc->SaveToFile(file.name().c_str()), CV_OK) << lastError(doc.get());

    const std::string body = R"(<Root><VFK1><Ie VAF22="阿莫西林 &amp; 克拉维酸"/></VFK1></Root>)";
    const std::string bytes = file.read();
    // The file is exactly the UTF-8 declaration followed by the body, with no whitespace between
    // them.
    EXPECT_EQ(bytes, R"(<?xml version="1.0" encoding="UTF-8"?>)" + body);

    Ref<ICVXMLDocument> reloaded(cv::host::createXmlDocument());
    // The saved bytes, converted to UTF-16, load back into a fresh document with the same text.
    ASSERT_EQ(reloaded->LoadXML(u16(bytes).c_str()), CV_OK);
    EXPECT_EQ(xmlOf(reloaded.get()), kDecl + body);
}

// The document's text is the saved file's text but for the declaration.
void expectTextOfTheSavedFile(ICVXMLDocument* document)
{
    TempFile file;
    ASSERT_EQ(document->SaveToFile(file.name().c_str()), CV_OK) << lastError(document);
    const std::string bytes = file.read();
    const std::string fileDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    // The file must begin with the declaration that carries the encoding.
    ASSERT_EQ(bytes.substr(0, fileDeclaration.size()), fileDeclaration);
    CvBStr text = nullptr;
    ASSERT_EQ(document->GetXML(&text), CV_OK);
    // Everything after the file's declaration must equal GetXML after its own declaration,
    // compared in UTF-16 so each code unit counts.
    EXPECT_EQ(takeWide(text), u16(kDecl + bytes.substr(fileDeclaration.size())));
}

TEST_F(XmlDocumentTest, TextIsWrittenAsTheSavedFile)
{
    // Every kind of node a load keeps, characters that are escaped in one
    // place and not in another, and code points no UTF-16 text can hold.
    const char16_t* const texts[] = {
        u"<r a='x&amp;y&lt;z>&quot;q&apos;' b='&#1;&#9;&#10;&#13;&#31;&#127;' c=''>"
        u"t&#1;&#9;&#10;&#13;&#31;&lt;&gt;&amp;\"'<e/><f g='1'>阿司匹林 \U0001D11E</f>"
        u"<![CDATA[a]]]]><![CDATA[>b]]><![CDATA[]]>mixed<x><y><z/></y></x></r>",
        u"<r s='&#xD800;'>&#xDFFF;</r>",
    };
    // Each text gets a fresh document, so one load cannot affect another.
    for (const char16_t* text : texts) {
        Ref<ICVXMLDocument> loaded(cv::host::createXmlDocument());
        ASSERT_EQ(loaded->LoadXML(text), CV_OK) << lastError(loaded.get());
        expectTextOfTheSavedFile(loaded.get());
    }

    // Every ASCII character from 1 to 127, including controls, goes both into an attribute and
    // into text, where the escaping differs.
    std::u16string ascii;
    for (char16_t c = 1; c < 128; ++c)
        ascii += c;
    Ref<TCVXMLNode> node = force(u"/R/S");
    EXPECT_EQ(node->SetAttribute(u"a", ascii.c_str()), CV_OK);
    EXPECT_EQ(node->SetText(ascii.c_str()), CV_OK);
    // A non-ASCII element name and a supplementary character in an attribute take the same path.
    Ref<TCVXMLNode> child = append(node.get(), u"名");
    EXPECT_EQ(child->SetAttribute(u"b", u"\U0001D11E"), CV_OK);
    expectTextOfTheSavedFile(doc.get());
}

std::string printedByPugixml(const pugi::xml_node& node)
{
    std::ostringstream out;
    // Raw format adds no indentation and no declaration, so this output lines up with GetXML minus
    // kDecl.
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

TEST_F(XmlDocumentTest, LoadedTextsAreWrittenAsPugixmlPrintsThem)
{
    // Opens and closes d 100000 times, a nesting that both loading and writing must get through.
    const std::string deep = [] {
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += "<d>";
        for (int i = 0; i < 100000; ++i)
            text += "</d>";
        return text;
    }();
    const std::string texts[] = {
        "<r a='x&amp;y&lt;z>&quot;q&apos;' b='&#1;&#9;&#10;&#13;&#31;&#127;' c=''>"
        "t&#1;&#9;&#10;&#13;&#31;&lt;&gt;&amp;\"'<e/><f g='1'>阿司匹林 \xF0\x9D\x84\x9E</f>"
        "<![CDATA[a]]]]><![CDATA[>b]]><![CDATA[]]>mixed<x><y><z/></y></x><e></e></r>",
        "<名 属性='值'><![CDATA[]]>]]]]>]]><e a='1' b='2'>x<f/>y</e></名>",
        deep,
    };
    for (const std::string& text : texts) {
        pugi::xml_document expected;
        // pugixml parses the same UTF-8 text to give the reference printing.
        ASSERT_TRUE(expected.load_string(text.c_str()));
        Ref<ICVXMLDocument> loaded(cv::host::createXmlDocument());
        ASSERT_EQ(loaded->LoadXML(u16(text).c_str()), CV_OK) << lastError(loaded.get());
        // Only the first 80 characters go into the message, which keeps the deep text's failure
        // report short.
        EXPECT_EQ(xmlOf(loaded.get()), kDecl + printedByPugixml(expected)) << text.substr(0, 80);
        Ref<TCVXMLNode> root;
        ASSERT_EQ(loaded->GetRootElement(root.put()), CV_OK);
        // The root node's text must equal pugixml's print of the document element.
        EXPECT_EQ(xmlOf(root.get()), printedByPugixml(expected.document_element()));
    }
}

// The same steps on a document through its interfaces and on a plain pugixml
// tree. Records are built as a save builds them, and also used as a save never
// does: their nodes out of turn, other nodes of the same element, names set
// again, children and texts under them. The document's text is always what
// pugixml prints for the tree.
class MirroredDocument {
public:
    // The root is forced and paired with its mirror element as entry 0, so every step has at least
    // one node to pick.
    explicit MirroredDocument(ICVXMLDocument* document) : m_document(document)
    {
        Ref<TCVXMLNode> root;
        EXPECT_EQ(document->ForceNodeByPath(u"/Root", root.put()), CV_OK);
        m_nodes.push_back({std::move(root), m_tree.append_child("Root")});
    }

    void step(std::mt19937& random)
    {
        // The names include a non-ASCII name and one with a dot.
        static const std::u16string names[] = {u"a", u"b", u"RecordID", u"名称", u"x.1"};
        // The target is picked before the operation, so any node can be chosen, including extra
        // nodes for one element added by findAgain.
        const std::size_t at = random() % m_nodes.size();
        const std::u16string& name = names[random() % std::size(names)];
        // Out of ten outcomes, two append, four set a text attribute, one sets a number, one sets
        // text, one finds a node again and one compares that node's own text with pugixml's.
        switch (random() % 10) {
        case 0:
        case 1:
            return appendChild(at, name);
        case 2:
        case 3:
        case 4:
        case 5:
            return setAttribute(at, name, valueText(random));
        case 6:
            return setNumber(at, name, int(random() % 2000) - 1000);
        case 7:
            return setText(at, valueText(random));
        case 8:
            return findAgain(at);
        default:
            EXPECT_EQ(xmlOf(m_nodes[at].node.get()), printedByPugixml(m_nodes[at].element));
        }
    }

    std::string expectedText() const { return kDecl + printedByPugixml(m_tree); }

private:
    // Pairs one interface node with its mirror element; after findAgain several Pairs can share
    // one element.
    struct Pair {
        Ref<TCVXMLNode> node;
        pugi::xml_node element;
    };

    static std::string utf8(std::u16string_view text)
    {
        std::string result;
        cv::host::appendUtf8(result, text);
        return result;
    }

    // Joins zero to four pieces, so empty values, escapes, control characters and lone surrogates
    // all occur.
    static std::u16string valueText(std::mt19937& random)
    {
        static const std::u16string pieces[] = {u"x",
                                                u"&",
                                                u"<",
                                                u">",
                                                u"\"",
                                                u"'",
                                                u"\t",
                                                u"\n",
                                                u"\r",
                                                u"\x01",
                                                u"\x1f",
                                                u"阿",
                                                u"\U0001D11E",
                                                std::u16string(1, char16_t(0xD800)),
                                                std::u16string(1, char16_t(0xDC00)),
                                                u"1.5",
                                                u" "};
        std::u16string text;
        for (std::size_t n = random() % 5; n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        return text;
    }

    void appendChild(std::size_t at, const std::u16string& name)
    {
        Ref<TCVXMLNode> child;
        ASSERT_EQ(m_document->AppendChild(m_nodes[at].node.get(), name.c_str(), child.put()),
                  CV_OK);
        // The mirror appends at the end, as AppendChild does.
        const pugi::xml_node element = m_nodes[at].element.append_child(utf8(name).c_str());
        m_nodes.push_back({std::move(child), element});
    }

    // Replaces an existing attribute in place or appends a new one at the end, the order the
    // service is expected to keep.
    static void setInTree(pugi::xml_node element, const std::string& name, const std::string& value)
    {
        pugi::xml_attribute attribute = element.attribute(name.c_str());
        if (!attribute)
            attribute = element.append_attribute(name.c_str());
        attribute.set_value(value.c_str());
    }

    void setAttribute(std::size_t at, const std::u16string& name, const std::u16string& value)
    {
        ASSERT_EQ(m_nodes[at].node->SetAttribute(name.c_str(), value.c_str()), CV_OK);
        // The mirror gets its text through appendUtf8, so lone surrogates reach both sides in the
        // form that conversion gives.
        setInTree(m_nodes[at].element, utf8(name), utf8(value));
    }

    void setNumber(std::size_t at, const std::u16string& name, int number)
    {
        const CvVariant value = variant(CV_VT_I4, &CvVariant::i4, number);
        ASSERT_EQ(m_nodes[at].node->SetAttributeValue(name.c_str(), &value), CV_OK);
        // std::to_string matches how an i4 is written, such as -1000 → "-1000".
        setInTree(m_nodes[at].element, utf8(name), std::to_string(number));
    }

    // Leading text nodes count as the element's own text: they are removed, and non-empty text is
    // put back in front of the children. Empty text leaves none.
    void setText(std::size_t at, const std::u16string& text)
    {
        ASSERT_EQ(m_nodes[at].node->SetText(text.c_str()), CV_OK);
        pugi::xml_node element = m_nodes[at].element;
        while (element.first_child() && element.first_child().type() == pugi::node_pcdata)
            element.remove_child(element.first_child());
        if (!text.empty())
            element.prepend_child(pugi::node_pcdata).set_value(utf8(text).c_str());
    }

    // A node of the element found by its path, when the path leads to it.
    void findAgain(std::size_t at)
    {
        std::string path;
        bool first = true; // a step takes the first child of its name
        // Walks up to the document node, whose parent is null, building the path and checking that
        // each step is the first child of its name. The second Ie under Root fails that check, and
        // the step is skipped.
        for (pugi::xml_node e = m_nodes[at].element; e.parent(); e = e.parent()) {
            path = "/" + std::string(e.name()) + path;
            first = first && e.parent().child(e.name()) == e;
        }
        if (!first)
            return;
        Ref<TCVXMLNode> again;
        ASSERT_EQ(m_document->GetNodeByPath(u16(path).c_str(), again.put()), CV_OK) << path;
        // The found node is paired with the same mirror element, so later steps through either
        // node must agree.
        m_nodes.push_back({std::move(again), m_nodes[at].element});
    }

    // Not owned: the caller's Ref keeps the document alive for as long as the mirror is used.
    ICVXMLDocument* m_document;
    pugi::xml_document m_tree;
    std::vector<Pair> m_nodes;
};

TEST_F(XmlDocumentTest, AnyOrderOfStepsWritesWhatPugixmlPrintsForTheSameTree)
{
    // A fixed seed makes every run take the same steps, so the reported round can be reproduced.
    std::mt19937 random(20261213);
    for (int round = 0; round < 300; ++round) {
        Ref<ICVXMLDocument> document(cv::host::createXmlDocument());
        MirroredDocument mirrored(document.get());
        for (int step = 0; step < 80; ++step)
            mirrored.step(random);
        ASSERT_EQ(xmlOf(document.get()), mirrored.expectedText()) << "round " << round;
        // Rounds 0, 50, …, 250 also check the saved file against the text, six times in all.
        if (round % 50 == 0)
            expectTextOfTheSavedFile(document.get());
    }
}

TEST_F(XmlDocumentTest, SaveReplacesAFileWholeAndKeepsItPrivate)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cv_xml_atomic_" + std::to_string(::getpid()));
    std::filesystem::create_directory(folder);
    const std::filesystem::path path = folder / "SaveVFK1.Xml";
    // The 4096-byte file is longer than the new document, so any leftover bytes would show in the
    // comparison.
    std::ofstream(path) << std::string(4096, 'x'); // a longer, older document
    force(u"/Root/VFK1/Ie");
    ASSERT_EQ(doc->SaveToFile(u16(path.string()).c_str()), CV_OK) << lastError(doc.get());

    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, R"(<?xml version="1.0" encoding="UTF-8"?><Root><VFK1><Ie/></VFK1></Root>)");
    const auto permissions = std::filesystem::status(path).permissions();
    using std::filesystem::perms;
    // The saved file must carry no group or other permission bits.
    EXPECT_EQ(permissions & (perms::group_all | perms::others_all), perms::none);
    // Exactly one entry remains in the folder, so saving left no extra file beside the document.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1); // no leftovers
    std::filesystem::remove_all(folder);
}

TEST_F(XmlDocumentTest, SaveToFileReportsFailures)
{
    // A document without a root element cannot be saved.
    EXPECT_EQ(doc->SaveToFile(u"/tmp/never-written.xml"), CV_E_FAIL); // no root element yet
    force(u"/Root");
    EXPECT_EQ(doc->SaveToFile(u"/nonexistent-dir/x.xml"), CV_E_FAIL);
    // The error text names the path that could not be written.
    EXPECT_NE(lastError(doc.get()).find("/nonexistent-dir/x.xml"), std::string::npos);
    // A null file name is an input argument, so it answers CV_E_INVALIDARG rather than
    // CV_E_POINTER.
    EXPECT_EQ(doc->SaveToFile(nullptr), CV_E_INVALIDARG);
}

TEST(XmlDocumentLifetime, NodesKeepTheirDocumentAlive)
{
    Ref<ICVXMLDocument> doc(cv::host::createXmlDocument());
    // Held raw and released by hand, so the final count can be checked.
    TCVXMLNode* node = nullptr;
    ASSERT_EQ(doc->ForceNodeByPath(u"/Root/A", &node), CV_OK);
    Ref<TCVXMLNode> child;
    ASSERT_EQ(doc->AppendChild(node, u"B", child.put()), CV_OK);
    // Drops the test's only document reference; detach keeps the Ref's destructor from releasing
    // it a second time.
    doc->Release();
    doc.detach();

    // The document is gone for its user but still serves its nodes.
    EXPECT_EQ(child->SetAttribute(u"x", u"1"), CV_OK);
    EXPECT_EQ(xmlOf(node), R"(<A><B x="1"/></A>)");
    // The node's last reference goes here; child still works afterwards because it holds the
    // document too.
    EXPECT_EQ(node->Release(), 0u);
    EXPECT_EQ(xmlOf(child.get()), R"(<B x="1"/>)");
}

TEST(XmlDocumentLifetime, CountsReferencesAndAnswersItsInterfaces)
{
    ICVXMLDocument* doc = cv::host::createXmlDocument();
    // createXmlDocument hands out one reference, so AddRef returns 2 and Release brings it back to
    // 1.
    EXPECT_EQ(doc->AddRef(), 2u);
    EXPECT_EQ(doc->Release(), 1u);

    void* found = nullptr;
    // Asking for ICVUnknown gives the same pointer and adds a reference, released at once to keep
    // the count at 1.
    ASSERT_EQ(doc->QueryInterface(ICVUnknown::iid(), &found), CV_OK);
    EXPECT_EQ(found, static_cast<void*>(doc));
    static_cast<ICVUnknown*>(found)->Release();
    ASSERT_EQ(doc->QueryInterface(ICVXMLDocument::iid(), &found), CV_OK);
    static_cast<ICVUnknown*>(found)->Release();
    // A document is not a node: the query fails and clears the out pointer.
    EXPECT_EQ(doc->QueryInterface(TCVXMLNode::iid(), &found), CV_E_NOINTERFACE);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(doc->QueryInterface(ICVUnknown::iid(), nullptr), CV_E_POINTER);

    TCVXMLNode* node = nullptr;
    ASSERT_EQ(doc->ForceNodeByPath(u"/R", &node), CV_OK);
    ASSERT_EQ(node->QueryInterface(TCVXMLNode::iid(), &found), CV_OK);
    EXPECT_EQ(found, static_cast<void*>(node));
    // Release returns 1 because the successful query added a reference to the node.
    EXPECT_EQ(node->Release(), 1u);
    // The document's own reference is gone, yet the count stays 1 because the node still holds it.
    EXPECT_EQ(doc->Release(), 1u); // the node still holds the document
    // The node's last reference; the document's remaining count was the node's hold.
    EXPECT_EQ(node->Release(), 0u);
}

} // namespace
