#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel placeholder(QStringLiteral("Vandrel Pro V4"));
    placeholder.show();
    return app.exec();
}
