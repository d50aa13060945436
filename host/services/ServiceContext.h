// What the host's service objects share: the database, the logged-in user,
// the host's settings, and the seams that answer their modal windows in
// tests and headless runs.
#pragma once

#include "host/FaultInjector.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace cv::host {

class HostDatabase;
class ReportDesignDialog;
class ReportPreviewDialog;
class SearchDialog;

struct ServiceContext {
    std::shared_ptr<HostDatabase> database;
    // The employee id of the logged-in user (read on every call: the host may
    // log in after the services are installed).
    std::function<int()> userId;
    // A host setting by name; empty when the host has none.
    std::function<QString(const QString& name)> setting;
    QString fontName = QStringLiteral("WenQuanYi Micro Hei");
    // The host's fault injector: every service object counts its calls here.
    FaultInjectorPtr faults;

    // Each runs the built window instead of its exec() and answers a
    // QDialog::DialogCode.
    std::function<int(SearchDialog&)> searchChooser;
    std::function<int(ReportPreviewDialog&)> previewRunner;
    std::function<int(ReportDesignDialog&)> designRunner;
    // Sets up the printer when printing asks for one and no PDF file is
    // configured; false cancels. Without it a GUI host shows QPrintDialog.
    std::function<bool(QPrinter&)> printerSetup;
    // Print into this PDF file; when empty the host setting "Cv.Print.PdfPath"
    // and then the environment variable CV_PRINT_PDF_PATH are asked.
    QString pdfPath;

    // What the search window was last asked for: the search, its text and
    // the module's two value lists, as they stood when it opened.
    struct SearchRequest {
        int script = 0;
        QString text;
        std::vector<QVariant> firstValues;
        std::vector<QVariant> secondValues;
    };
    SearchRequest lastSearch;
};

} // namespace cv::host
