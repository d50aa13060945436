/*
 * Builds the host's standard resource module from the resources the build embedded, and supplies
 * the toolkit caption translations as one fixed text. createStandardResourceModule wraps each
 * embedded name, type and byte block in a new HostResourceModule. toolkitTranslationText returns a
 * constant text that holds bracketed sections of context|source=translation lines.
 */
#include "StandardResources.h"

#include "EmbeddedResources.h"

namespace cv::host {

ComPtr<HostResourceModule> createStandardResourceModule()
{
    // Each call builds a fresh module from the same embedded list. Names and types are read as
    // Latin-1, so they come out intact only if they are Latin-1 text. QByteArray::fromRawData does
    // not copy the bytes, so the embedded storage has to outlive the module.
    ComPtr<HostResourceModule> module(new HostResourceModule);
    // The bytes stay where the build put them.
    for (const EmbeddedResource& resource : embeddedResources())
        module->add(QString::fromLatin1(resource.name), QString::fromLatin1(resource.type),
                    QByteArray::fromRawData(resource.bytes, qsizetype(resource.size)));
    return module;
}

QString toolkitTranslationText()
{
    // Each line after the bracketed section header pairs a toolkit context with its exact source
    // caption, including the '&' mnemonic marker. For example, "QLineEdit|Cu&t" only matches the
    // source "Cu&t" in context QLineEdit. The same source (Cancel, &Undo) is listed once per
    // context because each entry is keyed by its context. Each line holds a single '='. The
    // translations carry their own mnemonic in parentheses.
    return QStringLiteral(
        "; Toolkit captions: [locale] sections of context|source=translation lines.\n"
        "[2052]\n"
        "QPlatformTheme|OK=确定\n"
        "QPlatformTheme|Save=保存\n"
        "QPlatformTheme|Save All=全部保存\n"
        "QPlatformTheme|Open=打开\n"
        "QPlatformTheme|&Yes=是(&Y)\n"
        "QPlatformTheme|Yes to &All=全部是(&A)\n"
        "QPlatformTheme|&No=否(&N)\n"
        "QPlatformTheme|N&o to All=全部否(&O)\n"
        "QPlatformTheme|Abort=终止\n"
        "QPlatformTheme|Retry=重试\n"
        "QPlatformTheme|Ignore=忽略\n"
        "QPlatformTheme|Close=关闭\n"
        "QPlatformTheme|Cancel=取消\n"
        "QPlatformTheme|Discard=放弃\n"
        "QPlatformTheme|Help=帮助\n"
        "QPlatformTheme|Apply=应用\n"
        "QPlatformTheme|Reset=重置\n"
        "QPlatformTheme|Restore Defaults=恢复默认值\n"
        "QMessageBox|Show Details...=显示详细信息...\n"
        "QMessageBox|Hide Details...=隐藏详细信息...\n"
        "QLineEdit|&Undo=撤消(&U)\n"
        "QLineEdit|&Redo=重做(&R)\n"
        "QLineEdit|Cu&t=剪切(&T)\n"
        "QLineEdit|&Copy=复制(&C)\n"
        "QLineEdit|&Paste=粘贴(&P)\n"
        "QLineEdit|Delete=删除\n"
        "QLineEdit|Select All=全选\n"
        "QWidgetTextControl|&Undo=撤消(&U)\n"
        "QWidgetTextControl|&Redo=重做(&R)\n"
        "QWidgetTextControl|Cu&t=剪切(&T)\n"
        "QWidgetTextControl|&Copy=复制(&C)\n"
        "QWidgetTextControl|Copy &Link Location=复制链接地址(&L)\n"
        "QWidgetTextControl|&Paste=粘贴(&P)\n"
        "QWidgetTextControl|Delete=删除\n"
        "QWidgetTextControl|Select All=全选\n"
        "QAbstractSpinBox|&Select All=全选(&S)\n"
        "QAbstractSpinBox|&Step up=增加(&S)\n"
        "QAbstractSpinBox|Step &down=减少(&D)\n"
        "QWizard|< &Back=< 上一步(&B)\n"
        "QWizard|&Next >=下一步(&N) >\n"
        "QWizard|&Finish=完成(&F)\n"
        "QWizard|Cancel=取消\n"
        "QWizard|&Help=帮助(&H)\n"
        "QFileDialog|Look in:=查找范围：\n"
        "QFileDialog|File &name:=文件名(&N)：\n"
        "QFileDialog|Files of type:=文件类型：\n"
        "QFileDialog|&Open=打开(&O)\n"
        "QFileDialog|&Save=保存(&S)\n"
        "QFileDialog|All Files (*)=所有文件 (*)\n");
}

} // namespace cv::host
