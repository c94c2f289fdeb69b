/*
 * Creates the application object, names it and returns 0 at once.
 */
#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvan Shop 6"));
    return 0;
}
