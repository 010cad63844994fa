// The yardstick of the start-up benchmark: an empty Qt window of the main window's size with a
// menu bar of the same titles, shown as soon as the application exists, and nothing else.
#include <QApplication>
#include <QMenuBar>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget frame;
    frame.setWindowTitle(QStringLiteral(" Mosswick 3.0  (x64)"));
    frame.setFixedSize(1027, 515);
    auto* bar = new QMenuBar(&frame);
    bar->setNativeMenuBar(false);
    for (const char* title : {" File ", " Convert to... ", " Effects ", " AspectRatio ", " Resolution ", " Swap ",
                              " Grid ", " Corruption ", " Analysis ", " Conversion ", " About "}) {
        bar->addMenu(QString::fromUtf8(title));
    }
    bar->setGeometry(0, 0, 1027, bar->sizeHint().height());
    frame.show();
    return app.exec();
}
