/*
 * Builds the About dialog as a fixed-size column: the icon, the name marked as an accessible
 * heading, the version with its build number, the credit line and a centred OK button. Colours and
 * fonts come from Theme. Object names let the dialog, the version label and the button be found by
 * name.
 */
#include "app/views/AboutDialog.h"

#include "platform/ApplicationVersion.h"
#include "style/AppBrand.h"
#include "style/AppButtonStyle.h"
#include "style/GeneratedAssetSymbols.h"
#include "style/Theme.h"
#include "widgets/AccessibleHeading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("About %1").arg(AppBrand::name));
    Theme::applySurface(this, Surface::window);

    auto *icon = new QLabel(this);
    // The dialog's device pixel ratio is passed so the 96×96 icon can be drawn for the screen's
    // density.
    icon->setPixmap(assetPixmap(GeneratedAssetSymbols::favicon, QSize(96, 96), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);

    auto *name = new QLabel(AppBrand::name, this);
    // Plain text, so characters that look like markup are shown as written.
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    Theme::applyTextStyle(name, TextStyle::title2);
    name->setFont(Theme::font(TextStyle::title2, QFont::Bold));
    markAccessibleHeading(name);

    // %1 takes the version and %2 the build, so version 1.0.0 with build 1 reads "Version 1.0.0
    // (1)".
    auto *version = new QLabel(tr("Version %1 (%2)")
                                   .arg(ApplicationVersion::currentVersion())
                                   .arg(ApplicationVersion::currentBuild()),
                               this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setTextFormat(Qt::PlainText);
    version->setAlignment(Qt::AlignCenter);
    // Selectable so the version can be copied with the mouse.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Theme::applyTextStyle(version, TextStyle::callout, Foreground::secondary);

    auto *credit = new QLabel(AppBrand::credit(), this);
    credit->setTextFormat(Qt::PlainText);
    credit->setAlignment(Qt::AlignCenter);
    Theme::applyTextStyle(credit, TextStyle::callout, Foreground::secondary);

    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("aboutOKButton"));
    // As the default button, Return triggers OK; Escape still closes the dialog through QDialog's
    // reject.
    ok->setDefault(true);
    appButtonStyle(ok, AppButtonStyle::secondary);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    // 36 on the left and right, 28 above and 24 below.
    layout->setContentsMargins(36, 28, 36, 24);
    layout->setSpacing(6);
    layout->addWidget(icon);
    layout->addSpacing(8);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(credit);
    layout->addSpacing(16);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // The dialog takes exactly its layout's size hint, so the user can't resize it and it follows
    // its content's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
