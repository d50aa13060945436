/*
 * Holds the host's print package. The first Connect obtains the package through the host, and
 * Attach keeps its print interface and the optional extended one; later calls only restart it.
 * Variables and data lists are built locally as name=value texts and are sent with SelectReport,
 * or through SendVariables just before Preview, Print, Design and LoadReport. WithErrorText
 * replaces the failures of the running operations with the print program's own error text.
 */
#include "TPrintPackage.h"

#include "data/TCoreDM.h"
#include "shell/TCvApplication.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"
#include "platform/text/Format.h"
#include "platform/text/Hex.h"

using namespace corvelian;

namespace cv::services {

namespace {

const QString kPackageName = QStringLiteral("Cv.Print");
const QString kAccessFailed = QStringLiteral("打印接口Cv.Print访问失败.");
const QString kVersionTooOld = QStringLiteral("打印程序版本不能低于2.0,请升级打印程序.");
const QString kVariableBreaksLines =
    QStringLiteral("报表变量 %1 含有换行符或等号,不能传给打印程序.");
constexpr int kFormatListScript = 1485;

CvWordBool wordBool(bool on)
{
    return on ? CV_TRUE : CV_FALSE_BOOL;
}

QString messageOf(const std::exception& error)
{
    // Own exceptions give their message; any other gives what() read as UTF-8.
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

// Ends the chooser's update also when reading the formats fails, leaving
// the items added so far.
class UpdateScope {
public:
    explicit UpdateScope(ImageComboItems& items) : m_items(items) { m_items.BeginUpdate(); }
    ~UpdateScope() { m_items.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    ImageComboItems& m_items;
};

} // namespace

bool TPrintPackage::Prepare(bool checkUser)
{
    Connect();
    m_variables.clear();
    m_dataLists.clear();
    // The user check counts only with a connected program, and its answer must be exactly 1.
    if (checkUser && m_print)
        return Command(QStringLiteral(".CheckUser")) == 1;
    return bool(m_print);
}

void TPrintPackage::Connect()
{
    if (m_print) {
        Restart();
        return;
    }
    const shell::TCvApplication& app = shell::CvApp();
    // Without a bound host library m_print stays empty, so Prepare answers false.
    if (!app.LibraryBound())
        return;
    ICvApplication* host = app.Host();
    ComPtr<ICVExtention> package;
    WideString errorText;
    checkHost(host->GetPackage(wideArg(kPackageName), errorText.put(), package.put()), host);
    // A package missing despite a successful status is reported with the host's error text on a
    // new line.
    if (!package) {
        app.ShowMessage(kAccessFailed + QStringLiteral("\r\n") + errorText.toQString(), 0, 0, 0);
        return;
    }
    ComPtr<ICVUnknown> object;
    std::int32_t result = 0;
    // Only whether an object came back decides; the returned result code is not consulted.
    checkHost(package->CreateObject(object.put(), 1, wideArg(QString()), &result), package.get());
    if (!object) {
        app.ShowMessage(kAccessFailed, 0, 0, 0);
        return;
    }
    Attach(object);
}

void TPrintPackage::Attach(const ComPtr<ICVUnknown>& object)
{
    // On a missing interface m_print stays null, so later calls raise the access-failed error.
    m_print = object.as<ICVPrint>();
    if (!m_print)
        throw Exception(QStringLiteral("Interface not supported"), CV_E_NOINTERFACE);
    Restart();
    // Without ICVPrint2, m_print2 stays null, and LoadReport then refuses.
    m_print2 = m_print.as<ICVPrint2>();
}

void TPrintPackage::Restart()
{
    checkHost(m_print->Restart(), m_print.get());
}

namespace {
// A format list the host's script answers without one of its columns is
// refused by name rather than read at a column that is not there.
int requireFormatColumn(const db::RecordSet& rows, QStringView column)
{
    const int index = rows.columnIndex(column);
    if (index < 0)
        throw Exception(QStringLiteral("报表格式列表缺少列\"%1\"（脚本%2）。")
                            .arg(column)
                            .arg(kFormatListScript));
    return index;
}
} // namespace

int TPrintPackage::FillFormatList(ImageComboItems items, const QString& reportCode) const
{
    int defaultId = 0;
    if (!items.IsImageCombo())
        return defaultId;
    const UpdateScope update(items);
    std::unique_ptr<db::Query> query = data::RequireCoreDM().NewQuery(false);
    // The report code is quoted before it is formatted into the script, so it enters the SQL as a
    // string literal.
    const text::FormatArg code = text::FormatArg::ansiString(text::quotedStr(reportCode));
    query->setSql(shell::CvApp().FormatScript(kFormatListScript, std::span(&code, 1)));
    query->open();
    db::RecordSet& rows = query->records();
    // All three columns are looked up before the loop, so a missing column fails before any item
    // is added.
    const int name = requireFormatColumn(rows, u"Name");
    const int id = requireFormatColumn(rows, u"id");
    const int isDefault = requireFormatColumn(rows, u"xDefault");
    for (; !rows.atEnd(); rows.next()) {
        const int value = rows.value(id).toInt();
        items.Add(rows.value(name).toString(), value);
        // Later default rows overwrite earlier ones: with rows of id 3 and id 7 both marked 1, the
        // result is 7.
        if (rows.value(isDefault).toInt() == 1)
            defaultId = value;
    }
    return defaultId;
}

void TPrintPackage::SetReportValues(const QStringList& values)
{
    // Clearing first drops earlier variables; values ["a","b"] become ReportVar.0=a and
    // ReportVar.1=b.
    m_variables.clear();
    for (int i = 0; i < values.size(); ++i)
        SetVariable(QStringLiteral("ReportVar.") + QString::number(i), values.at(i));
}

// The variables travel as one text of name=value lines: a line break inside a value
// would end it there and make the rest a variable of its own (a NUL ends the text).
void TPrintPackage::SetVariable(const QString& name, const QString& value)
{
    const auto breaksLines = [](const QString& text) {
        return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
    };
    // A value may contain '='; only the name is checked for it. The error shows at most 40
    // characters of the name.
    if (breaksLines(name) || name.contains(u'=') || breaksLines(value))
        throw Exception(kVariableBreaksLines.arg(name.left(40)));
    m_variables.setValue(name, value);
}

void TPrintPackage::SetDataList(int index, const QStringList& values)
{
    text::NameValueList lines;
    // Hex text holds no line breaks, so a break inside a value cannot split the list.
    for (const QString& value : values)
        lines.add(text::textToHex(value));
    text::setHexValue(m_dataLists, index, lines.text(), true);
}

ICVPrint& TPrintPackage::print() const
{
    if (!m_print)
        throw Exception(kAccessFailed);
    return *m_print;
}

int TPrintPackage::Command(const QString& command) const
{
    return print().Command(wideArg(command));
}

void TPrintPackage::SendVariables() const
{
    // The whole variable text follows "SetVars " in one command, and the command's answer is
    // ignored.
    Command(QStringLiteral("SetVars ") + m_variables.text());
}

void TPrintPackage::EnablePrint(bool enable) const
{
    Command(QStringLiteral(".EnabledPrint %1").arg(enable ? 1 : 0));
}

// The print program knows best what went wrong; its own text replaces the
// error unless it has none to give.
template <class F> auto TPrintPackage::WithErrorText(F&& body) const
{
    ICVPrint& program = print();
    // print() runs before the try, so an unconnected package raises the access-failed error
    // unchanged.
    try {
        return body(program);
    } catch (const std::exception& error) {
        WideString text;
        const bool known =
            CvSucceeded(program.GetErrorText(text.put())) && !text.toQString().isEmpty();
        throw Exception(known ? text.toQString() : messageOf(error));
    }
}

void TPrintPackage::SelectReport(const QString& reportCode)
{
    WithErrorText([&](ICVPrint& program) {
        std::int32_t result = 0;
        // Variables and data lists go straight into the call rather than through SendVariables;
        // result is not consulted.
        checkHost(program.SelectReport(wideArg(reportCode), wideArg(m_variables.text()),
                                       wideArg(m_dataLists.text()), &result),
                  &program);
    });
}

bool TPrintPackage::Preview(int formatId, bool on, bool enablePrint)
{
    return WithErrorText([&](ICVPrint& program) {
        SendVariables();
        EnablePrint(enablePrint);
        CvWordBool ok = 0;
        checkHost(program.Preview(formatId, wordBool(on), &ok), &program);
        return ok != 0;
    });
}

bool TPrintPackage::Print(int formatId, bool first, bool second)
{
    return WithErrorText([&](ICVPrint& program) {
        SendVariables();
        CvWordBool ok = 0;
        checkHost(program.Print(formatId, wordBool(first), wordBool(second), &ok), &program);
        return ok != 0;
    });
}

bool TPrintPackage::Design(int formatId, bool enablePrint)
{
    return WithErrorText([&](ICVPrint& program) {
        SendVariables();
        EnablePrint(enablePrint);
        CvWordBool ok = 0;
        checkHost(program.Design(formatId, &ok), &program);
        // A false answer with a successful status becomes an exception, so Design answers true or
        // throws.
        if (!ok)
            throw Exception(QStringLiteral("报表设计失败."));
        return true;
    });
}

bool TPrintPackage::LoadReport(int formatId, bool on)
{
    // Runs outside WithErrorText. A version of 1.0 or lower is refused, while 1.5 passes if the
    // extended interface is present.
    double version = 0;
    checkHost(print().GetVersion(&version), m_print.get());
    // A program without the extended interface cannot load reports either.
    if (version <= 1.0 || !m_print2)
        throw Exception(kVersionTooOld);
    SendVariables();
    CvWordBool ok = 0;
    checkHost(m_print2->LoadReport(formatId, wordBool(on), &ok), m_print2.get());
    return ok != 0;
}

} // namespace cv::services
