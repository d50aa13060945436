/*
 * Implements the XML document object of the ABI over a pugixml tree. Each entry point shown runs
 * its work inside call and converts its UTF-16 arguments through one shared UTF-8 buffer. Elements
 * made by AppendChild open a record in m_records, so their attributes stay as text. Every other
 * route that hands out a node goes through wrap or materializes first, so the tree is complete
 * wherever it is seen. GetXML and SaveToFile print the tree together with the kept record text
 * through appendXml, and replaceTree drops all records before a loaded or new tree takes over.
 */
#include "XmlDocument.h"

#include "Utf16.h"
#include "XmlNode.h"
#include "XmlText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace cv::host {

using namespace corvelian;

namespace {

bool writeAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        // An interrupted write is retried. A zero-byte write counts as failure so the loop cannot
        // spin without progress.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += std::size_t(n);
    }
    // fsync runs before the caller renames, so the name never points at data that is not yet on
    // disk.
    return ::fsync(fd) == 0;
}

// Readers of the file see the old document or the new one, never a part;
// the file is readable by its owner only.
void writeFileAtomically(const std::string& name, const std::string& text)
{
    // mkstemp fills in the X's in place, and the temporary lies beside the target so that rename
    // replaces it within one directory.
    std::string temporary = name + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw Exception(QString::fromStdString("无法写入文件 \"" + name + "\""));
    const bool written = writeAll(fd, text);
    const bool closed = ::close(fd) == 0;
    // Any failure removes the temporary and leaves the old file untouched. rename replaces the
    // target in a single step.
    if (!written || !closed || std::rename(temporary.c_str(), name.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw Exception(QString::fromStdString("无法写入文件 \"" + name + "\""));
    }
}

// "/Root/VDZ1" and "Root/VDZ1" give {"Root", "VDZ1"}.
std::vector<std::string_view> splitPath(std::string_view path)
{
    // The returned views point into `path`, which must outlive them. An empty step, as in
    // "Root//X" or "Root/", is refused.
    std::string_view rest = path.starts_with('/') ? path.substr(1) : path;
    if (rest.empty())
        throw Exception(QStringLiteral("路径为空"), CV_E_INVALIDARG);
    std::vector<std::string_view> steps;
    for (;;) {
        const std::size_t slash = rest.find('/');
        steps.push_back(rest.substr(0, slash));
        if (steps.back().empty())
            throw Exception(QString::fromStdString("路径无效: \"" + std::string(path) + "\""),
                            CV_E_INVALIDARG);
        if (slash == std::string_view::npos)
            return steps;
        rest.remove_prefix(slash + 1);
    }
}

pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view name)
{
    // Only element children are matched; text, comments and other node types are skipped. The
    // first match wins.
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && name == child.name())
            return child;
    return {};
}

} // namespace

std::string& XmlDocument::utf8(const char16_t* text)
{
    // The returned reference is overwritten by the next call, so a caller that needs the text past
    // another conversion copies it, as SaveToFile does.
    m_buffers.text.clear();
    appendUtf8(m_buffers.text, text);
    return m_buffers.text;
}

// A node other than the one that appended an element sees its attributes in the tree.
TCVXMLNode* XmlDocument::wrap(pugi::xml_node element)
{
    m_records.materialize(element);
    return XmlNode::create(*this, element);
}

void XmlDocument::replaceTree(pugi::xml_document&& tree)
{
    // Records hold pointers into the old tree's nodes, so they are forgotten before that tree is
    // destroyed.
    m_records.clear();
    m_tree = std::move(tree);
    ++m_generation;
}

CvStatus XmlDocument::GetRootElement(TCVXMLNode** node)
{
    return call([&] {
        requireOut(node);
        // With no root element nothing is stored in *node here and the call still succeeds.
        if (const pugi::xml_node root = m_tree.document_element())
            *node = wrap(root);
        return CV_OK;
    });
}

CvStatus XmlDocument::GetLastError(CvBStr* text)
{
    return answerLastError(text);
}

CvStatus XmlDocument::GetXML(CvBStr* xml)
{
    return call([&] {
        requireOut(xml);
        if (!m_tree.document_element())
            return CV_OK;
        BStrBuilder text;
        // A large document is mostly records: the text grows without copies.
        text.reserve(kDeclaration.size() + m_records.units() + m_records.units() / 8);
        text.appendUtf8(kDeclaration);
        appendXml(text, m_tree, m_records);
        *xml = text.release();
        return CV_OK;
    });
}

CvStatus XmlDocument::SaveToFile(const char16_t* fileName)
{
    return call([&] {
        const std::string name = utf8(fileName);
        if (name.empty())
            throw Exception(QStringLiteral("文件名为空"), CV_E_INVALIDARG);
        if (!m_tree.document_element())
            throw Exception(QStringLiteral("文档没有根元素，无法保存"));
        // The file takes the whole text at once, so this builds a plain UTF-8 string rather than
        // an ABI string.
        std::string text(kFileDeclaration);
        appendXml(text, m_tree, m_records);
        writeFileAtomically(name, text);
        return CV_OK;
    });
}

CvStatus XmlDocument::LoadXML(const char16_t* xml)
{
    return call([&] {
        std::string text; // not the shared buffer: a large text would stay allocated
        appendUtf8(text, xml);
        pugi::xml_document tree;
        const pugi::xml_parse_result result =
            tree.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!result) {
            // pugixml reports a byte offset into the UTF-8 copy; counting its UTF-16 units gives
            // the position in the caller's text. Offset 3 after "中" is position 1.
            const std::size_t at = utf16Length(std::string_view(text).substr(0, result.offset));
            throw Exception(QString::fromStdString(std::string("XML 文本解析失败: ") +
                                                   result.description() + "，位置 " +
                                                   std::to_string(at)),
                            CV_E_INVALIDARG);
        }
        // The parse goes into a separate tree, so a failed load leaves the current document and
        // its records intact.
        replaceTree(std::move(tree));
        return CV_OK;
    });
}

pugi::xml_node XmlDocument::findPath(const std::string& path) const
{
    // The walk starts at the document node, so the first step has to match the root element.
    pugi::xml_node node = m_tree;
    for (const std::string_view step : splitPath(path)) {
        node = childNamed(node, step);
        if (!node)
            break;
    }
    return node;
}

CvStatus XmlDocument::GetNodeByPath(const char16_t* path, TCVXMLNode** node)
{
    return call([&] {
        requireOut(node);
        const std::string& text = utf8(path);
        const pugi::xml_node found = findPath(text);
        if (!found) {
            setLastError(QString::fromStdString("路径 \"" + text + "\" 的节点不存在"));
            // A missing node is reported with CV_FALSE and a last-error text rather than a failure
            // status.
            return CV_FALSE;
        }
        *node = wrap(found);
        return CV_OK;
    });
}

pugi::xml_node XmlDocument::forcePath(const std::string& path)
{
    const std::vector<std::string_view> steps = splitPath(path);
    // Every step is checked before anything is created, so an invalid later step leaves no partial
    // path behind.
    for (const std::string_view step : steps)
        requireName(step, "元素");
    pugi::xml_node node = m_tree;
    for (const std::string_view step : steps) {
        pugi::xml_node next = childNamed(node, step);
        // A document has one root. With root "Root", the path "Other/X" is refused instead of
        // appending a second root element.
        if (!next && node.type() == pugi::node_document && m_tree.document_element())
            throw Exception(QString::fromStdString("文档的根元素是 \"" +
                                                   std::string(m_tree.document_element().name()) +
                                                   "\"，不能再建根元素 \"" + std::string(step) +
                                                   "\""),
                            CV_E_INVALIDARG);
        if (!next) {
            // A kept record has no children, so its attributes move into the tree before a child
            // is appended under it.
            m_records.materialize(node);
            next = node.append_child(std::string(step).c_str());
        }
        node = next;
    }
    return node;
}

CvStatus XmlDocument::ForceNodeByPath(const char16_t* path, TCVXMLNode** node)
{
    return call([&] {
        requireOut(node);
        *node = wrap(forcePath(utf8(path)));
        return CV_OK;
    });
}

CvStatus XmlDocument::NewDocument(const char16_t* rootName)
{
    return call([&] {
        const std::string& name = utf8(rootName);
        requireName(name, "根元素");
        pugi::xml_document tree;
        // The new tree replaces the current one only once the root name has passed requireName.
        tree.append_child(name.c_str());
        replaceTree(std::move(tree));
        return CV_OK;
    });
}

pugi::xml_node XmlDocument::parentOf(TCVXMLNode* parent)
{
    if (!parent)
        throw Exception(QStringLiteral("父节点为空"), CV_E_POINTER);
    void* found = nullptr;
    // QueryInterface with the implementation's own id admits only this library's node objects and
    // yields the object itself.
    if (CvFailed(parent->QueryInterface(XmlNode::implementationIid(), &found)) || !found)
        throw Exception(QStringLiteral("父节点不是本文档的节点"), CV_E_INVALIDARG);
    auto* node = static_cast<XmlNode*>(found);
    node->Release(); // the caller's own reference keeps the node alive during this call
    // A node from another document would put an element of a foreign tree under this one.
    if (&node->document() != this)
        throw Exception(QStringLiteral("父节点属于另一个 XML 文档"), CV_E_INVALIDARG);
    return node->element();
}

CvStatus XmlDocument::AppendChild(TCVXMLNode* parent, const char16_t* name, TCVXMLNode** child)
{
    return call([&] {
        requireOut(child);
        pugi::xml_node element = parentOf(parent);
        m_records.materialize(element); // a kept record has no children
        // Consecutive appends of the same name reuse the last Name without hashing. Only a cached
        // name is remembered, because the uncached one is overwritten by the next find.
        const NameCache::Name& childName = m_lastChildName && m_lastChildName->is(name)
                                               ? *m_lastChildName
                                               : m_names.find(name, "元素");
        m_lastChildName = childName.id != NameCache::kUncached ? &childName : nullptr;
        const pugi::xml_node appended = element.append_child(childName.utf8.c_str());
        if (!appended)
            throw std::bad_alloc();
        // The new element is the latest record, so attributes set through this child's node are
        // appended as text until something materializes it.
        const RecordAttributes::Handle record = m_records.open(appended);
        *child = XmlNode::create(*this, appended, record);
        return CV_OK;
    });
}

ICVXMLDocument* createXmlDocument(FaultInjectorPtr faults)
{
    auto* document = new XmlDocument(std::move(faults));
    // The reference taken here is the one handed to the caller.
    document->AddRef();
    return document;
}

} // namespace cv::host
