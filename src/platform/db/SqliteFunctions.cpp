/*
 * Registers the functions added to each SQLite connection: a scalar that fails its statement with
 * a given text, a login scalar that answers a string owned by its registration, and a table-valued
 * module that parses an XML document with pugixml. For the module, xBestIndex requires equality on
 * both hidden arguments. xFilter then parses the document and collects every selected element into
 * the cursor at once, and xNext, xEof and xColumn walk that vector. A document whose character
 * references encode NUL, or an element that repeats an attribute, fails the statement with an
 * error set on the table.
 */
#include "SqliteFunctions.h"

#include "SqliteCheckFunctions.h"
#include "SqliteStatement.h"

#include <pugixml.hpp>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cv::db {

namespace {

// SQLite copies the error text and reads it up to its NUL because the length is -1. A NULL
// argument gives a null text pointer, so the statement fails with the function's own name instead.
void raiseFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* message = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    sqlite3_result_error(context, message ? message : "cv_raise", -1);
}

// The login text lives as long as the function (freed by SQLite).
void loginFunction(sqlite3_context* context, int, sqlite3_value**)
{
    // An empty login answers NULL, as a connection string without a User ID does. Otherwise the
    // bytes are handed over uncopied (SQLITE_STATIC).
    const auto* login = static_cast<const std::string*>(sqlite3_user_data(context));
    if (login->empty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text64(context, login->data(), login->size(), SQLITE_STATIC, SQLITE_UTF8);
}

// This is the destructor given to sqlite3_create_function_v2. SQLite calls it when the
// registration is replaced or the connection closes, and it takes back the string released in
// registerLoginFunction.
void freeLogin(void* login)
{
    delete static_cast<std::string*>(login);
}

void appendJsonString(std::string& out, const char* text)
{
    out += '"';
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// Attributes keep their document order. json.size() > 1 means a member already follows the opening
// brace, so commas go only between members. An element without attributes gives {}.
std::string attributesAsJson(const pugi::xml_node& node)
{
    std::string json = "{";
    for (const pugi::xml_attribute& a : node.attributes()) {
        if (json.size() > 1)
            json += ',';
        appendJsonString(json, a.name());
        json += ':';
        appendJsonString(json, a.value());
    }
    json += '}';
    return json;
}

// The indexes follow the column order declared in xmlConnect. XmlArg and PathArg are the hidden
// columns that receive the call's two arguments.
enum Column { Ord, Name, Attrs, Text, XmlArg, PathArg };

// One selected element, held as copied text so that the parsed document can be dropped once
// xFilter returns.
struct XmlRow {
    std::string name;
    std::string attrs;
    std::string text;
};

struct XmlRowsTable : sqlite3_vtab {};

// rows holds every result of the current filter. index is the 0-based current row, and both ord
// and rowid report index + 1.
struct XmlRowsCursor : sqlite3_vtab_cursor {
    std::vector<XmlRow> rows;
    std::size_t index = 0;
};

// Replaces any earlier message on the table (sqlite3_free accepts null) with the one SQLite
// reports as the statement's error. It returns SQLITE_ERROR for the caller to pass back.
int setError(sqlite3_vtab* table, const std::string& message)
{
    sqlite3_free(table->zErrMsg);
    table->zErrMsg = sqlite3_mprintf("%s", message.c_str());
    return SQLITE_ERROR;
}

// SQLite owns the table and cursor objects between these calls; they are
// handed over as raw pointers and taken back in xDisconnect/xClose.
int xmlConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**)
{
    // Because xml and path are HIDDEN, a call cv_xml_rows(a, b) becomes equality constraints on
    // those two columns, in that order.
    const int rc = sqlite3_declare_vtab(
        db, "CREATE TABLE x(ord INTEGER, name TEXT, attrs TEXT, text TEXT, xml HIDDEN, "
            "path HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    *out = std::make_unique<XmlRowsTable>().release();
    return SQLITE_OK;
}

int xmlDisconnect(sqlite3_vtab* table)
{
    sqlite3_free(table->zErrMsg);
    // The message is freed first; the unique_ptr then deletes the table object released in
    // xmlConnect.
    const std::unique_ptr<XmlRowsTable> owned(static_cast<XmlRowsTable*>(table));
    return SQLITE_OK;
}

// Gives the xml constraint argvIndex 1 and path argvIndex 2, so xFilter sees them as argv[0] and
// argv[1]. Omit = 1 tells SQLite not to re-check them. A missing argument stays -1 and an unusable
// one becomes -2. Both are answered with SQLITE_CONSTRAINT, so the planner must find another order
// or the statement fails.
int xmlBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    int xmlArg = -1;
    int pathArg = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (c.iColumn == XmlArg)
            xmlArg = c.usable ? i : -2;
        else if (c.iColumn == PathArg)
            pathArg = c.usable ? i : -2;
    }
    if (xmlArg < 0 || pathArg < 0)
        return SQLITE_CONSTRAINT; // both arguments are required
    info->aConstraintUsage[xmlArg] = {1, 1};
    info->aConstraintUsage[pathArg] = {2, 1};
    info->estimatedCost = 10;
    return SQLITE_OK;
}

int xmlOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = std::make_unique<XmlRowsCursor>().release();
    return SQLITE_OK;
}

int xmlClose(sqlite3_vtab_cursor* cursor)
{
    const std::unique_ptr<XmlRowsCursor> owned(static_cast<XmlRowsCursor*>(cursor));
    return SQLITE_OK;
}

// Whether the text holds a character reference to NUL ("&#0;", "&#x00;").
bool holdsNulReference(std::string_view text)
{
    // Example: in "a&#x00;b" the match at position 1 skips the x, counts two zeros and stops at
    // ';', so the result is true. "&#;" counts no zeros and "&#10;" stops at '1', so the search
    // moves on in both cases.
    for (std::size_t at = text.find("&#"); at != std::string_view::npos;
         at = text.find("&#", at + 2)) {
        std::size_t i = at + 2;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X'))
            ++i;
        const std::size_t zeros = i;
        while (i < text.size() && text[i] == '0')
            ++i;
        if (i > zeros && i < text.size() && text[i] == ';')
            return true;
    }
    return false;
}

// The parser ends a value at a NUL, which would shorten the text without a
// word: such a document is refused, naming the attribute (or element) that
// holds the NUL.
std::string nulHolder(std::string_view xml)
{
    // Parses a second time with parse_escapes off, so references stay literal in attribute values
    // and text nodes. The walker stops at its first hit. If no node holds the reference, for
    // instance when it sits in a CDATA section, the message names the text as a whole.
    pugi::xml_document raw;
    raw.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_escapes,
                    pugi::encoding_utf8);
    std::string holder;
    struct Finder : pugi::xml_tree_walker {
        std::string* found;
        bool for_each(pugi::xml_node& node) override
        {
            for (const pugi::xml_attribute& a : node.attributes())
                if (holdsNulReference(a.value())) {
                    *found = std::string("属性") + a.name();
                    return false;
                }
            if (node.type() == pugi::node_pcdata && holdsNulReference(node.value())) {
                *found = std::string("元素") + node.parent().name() + "的文本";
                return false;
            }
            return true;
        }
    } finder;
    finder.found = &holder;
    raw.traverse(finder);
    return holder.empty() ? std::string("文本") : holder;
}

// XML does not allow an attribute twice on one element; the parser takes it,
// and the first value would silently win. Elements carry a few attributes,
// so comparing each with those before it is cheap.
const char* repeatedAttribute(const pugi::xml_node& node)
{
    // Compares each attribute with every one before it and returns the first that repeats an
    // earlier name. For x="1" y="2" x="3" the answer is x. The result is null when all names
    // differ.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        for (pugi::xml_attribute b = node.first_attribute(); b != a; b = b.next_attribute())
            if (std::strcmp(a.name(), b.name()) == 0)
                return a.name();
    return nullptr;
}

// The NUL check must run on the raw text, because a parse with escapes would cut the value short
// at the NUL. Nodes that the path selects but that are not elements, such as attributes or text,
// give no rows.
int selectRows(XmlRowsCursor& cursor, std::string_view xml, const char* path)
{
    if (holdsNulReference(xml))
        return setError(cursor.pVtab,
                        "XML文档的" + nulHolder(xml) + "含有NUL字符，文本不能含有NUL字符。");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return setError(cursor.pVtab, std::string("XML parse error: ") + parsed.description() +
                                          " at offset " + std::to_string(parsed.offset));
    try {
        // select_nodes reports an invalid path by throwing; the catch below turns that into the
        // statement error.
        for (const pugi::xpath_node& hit : doc.select_nodes(path)) {
            const pugi::xml_node node = hit.node();
            if (node.type() != pugi::node_element)
                continue;
            if (const char* repeated = repeatedAttribute(node))
                return setError(cursor.pVtab, std::string("XML文档的元素") + node.name() +
                                                  "含有重复的属性" + repeated + "。");
            // node.text() is the element's first text or CDATA child. So <a>x<b/>y</a> gives only
            // x.
            cursor.rows.push_back({node.name(), attributesAsJson(node), node.text().get()});
        }
    } catch (const pugi::xpath_exception& e) {
        return setError(cursor.pVtab, std::string("XML path error: ") + e.what());
    }
    return SQLITE_OK;
}

// The rows are cleared because SQLite may filter the same cursor again, for instance as the inner
// side of a join. A NULL document gives no rows, and a NULL path reaches the parser as an empty
// path.
int xmlFilter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv)
{
    auto& cursor = *static_cast<XmlRowsCursor*>(base);
    cursor.rows.clear();
    cursor.index = 0;
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return SQLITE_OK;
    const auto* xml = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto size = std::size_t(sqlite3_value_bytes(argv[0]));
    const auto* path = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    return selectRows(cursor, std::string_view(xml ? xml : "", size), path ? path : "");
}

int xmlNext(sqlite3_vtab_cursor* base)
{
    ++static_cast<XmlRowsCursor*>(base)->index;
    return SQLITE_OK;
}

int xmlEof(sqlite3_vtab_cursor* base)
{
    const auto& cursor = *static_cast<XmlRowsCursor*>(base);
    return cursor.index >= cursor.rows.size();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the result does not depend on the cursor's
// vector after this call.
void resultText(sqlite3_context* context, const std::string& text)
{
    sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int xmlColumn(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    const auto& cursor = *static_cast<XmlRowsCursor*>(base);
    // SQLite asks for columns only while xEof reports false, which keeps index within rows. The
    // hidden xml and path columns answer NULL.
    const XmlRow& row = cursor.rows[cursor.index];
    switch (column) {
    case Ord:
        sqlite3_result_int64(context, sqlite3_int64(cursor.index + 1));
        break;
    case Name:
        resultText(context, row.name);
        break;
    case Attrs:
        resultText(context, row.attrs);
        break;
    case Text:
        resultText(context, row.text);
        break;
    default:
        sqlite3_result_null(context);
    }
    return SQLITE_OK;
}

int xmlRowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    *rowid = sqlite3_int64(static_cast<XmlRowsCursor*>(base)->index + 1);
    return SQLITE_OK;
}

// Only the callbacks that a read-only table needs are set. Value-initialisation leaves xUpdate,
// the transaction hooks and the rest null.
sqlite3_module makeXmlRowsModule()
{
    sqlite3_module m{};
    m.xConnect = xmlConnect; // no xCreate: usable only as a table-valued function
    m.xBestIndex = xmlBestIndex;
    m.xDisconnect = xmlDisconnect;
    m.xOpen = xmlOpen;
    m.xClose = xmlClose;
    m.xFilter = xmlFilter;
    m.xNext = xmlNext;
    m.xEof = xmlEof;
    m.xColumn = xmlColumn;
    m.xRowid = xmlRowid;
    return m;
}

// sqlite3_create_module_v2 keeps this pointer, so the module must outlive every connection; an
// object at namespace scope does.
const sqlite3_module kXmlRowsModule = makeXmlRowsModule();

// Turns any code other than SQLITE_OK into the exception that the two register functions declare.
void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK)
        throwSqliteError(db, rc);
}

} // namespace

void registerSqliteFunctions(sqlite3* db)
{
    // cv_raise takes exactly one argument. The module passes no client data and no destructor
    // because kXmlRowsModule is static.
    check(db, sqlite3_create_function_v2(db, "cv_raise", 1, SQLITE_UTF8, nullptr, raiseFunction,
                                         nullptr, nullptr, nullptr));
    check(db, sqlite3_create_module_v2(db, "cv_xml_rows", &kXmlRowsModule, nullptr, nullptr));
    registerSqliteCheckFunctions(db);
}

// Registering suser_sname again with the same arity replaces the earlier definition, and SQLite
// frees the old string through freeLogin. changeLogin depends on this. toStdString gives the login
// as UTF-8, which matches SQLITE_UTF8.
void registerLoginFunction(sqlite3* db, const QString& login)
{
    // SQLite calls freeLogin also when registering fails.
    auto text = std::make_unique<std::string>(login.toStdString());
    check(db, sqlite3_create_function_v2(db, "suser_sname", 0, SQLITE_UTF8, text.release(),
                                         loginFunction, nullptr, nullptr, freeLogin));
}

} // namespace cv::db
