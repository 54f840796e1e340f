#pragma once

#include <QWidget>

// The top of the sidebar: who made the projects. The owner's portrait ("memoji") on an orange circle,
// the name "Velmora Dravent" and the role "Software Engineer", centred. Fixed content, no state.
class ProfileHeaderView : public QWidget {
    Q_OBJECT

public:
    explicit ProfileHeaderView(QWidget *parent = nullptr);
};
