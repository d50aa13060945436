// The limit of the host's start: a minimal Qt Widgets program that shows one
// window, with the font the host uses, until it has painted.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString family = QStringLiteral("WenQuanYi Micro Hei");
    if (QFontDatabase::families().contains(family)) {
        QFont font(family);
        font.setPointSize(9);
        QApplication::setFont(font);
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Corvelian"));
    window.resize(1200, 780);
    window.show();
    return QApplication::exec();
}
