#pragma once

#include <QDialog>

// The application-information panel of the "About Velmora’s Duvazuda" item: the icon, the name, the
// version with its build number and the credit line. Escape or "OK" closes it.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
