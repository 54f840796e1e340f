// The reference for start-up time and memory: a bare Qt window with a 50-row list.
#include <QApplication>
#include <QListView>
#include <QStringListModel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList rows;
    for (int i = 0; i < 50; ++i)
        rows.append(QStringLiteral("Row %1").arg(i + 1));
    QStringListModel model(rows);
    QListView list;
    list.setObjectName(QStringLiteral("projectList"));
    list.setModel(&model);
    list.resize(1200, 800);
    list.show();
    return app.exec();
}
