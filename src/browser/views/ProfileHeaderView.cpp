/*
 * Builds a header with no state: a portrait on an orange circle above a centred name and a role,
 * with both labels word-wrapped so long text breaks onto new lines instead of widening the
 * sidebar.
 */
#include "browser/views/ProfileHeaderView.h"

#include "style/GeneratedAssetSymbols.h"
#include "style/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The portrait, scaled to fit a 72-point square, on an orange circle that fills the square.
class PortraitView : public QWidget {
public:
    explicit PortraitView(QWidget *parent) : QWidget(parent)
    {
        // The fixed 72×72 size is also the square that the circle and the image fill in
        // paintEvent.
        setFixedSize(72, 72);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::orange(palette()));
        painter.drawEllipse(QRectF(rect()));
        // The image is drawn into the same rectangle as the circle, over it.
        paintAssetImage(&painter, GeneratedAssetSymbols::memoji, QRectF(rect()));
    }
};

} // namespace

ProfileHeaderView::ProfileHeaderView(QWidget *parent) : QWidget(parent)
{
    auto *portrait = new PortraitView(this);
    auto *name = new QLabel(tr("Velmora Dravent"), this);
    name->setObjectName(QStringLiteral("profileName"));
    name->setAlignment(Qt::AlignHCenter);
    name->setWordWrap(true);
    Theme::applyTextStyle(name, TextStyle::headline);
    auto *role = new QLabel(tr("Software Engineer"), this);
    role->setObjectName(QStringLiteral("profileRole"));
    role->setAlignment(Qt::AlignHCenter);
    role->setWordWrap(true);
    Theme::applyTextStyle(role, TextStyle::subheadline, Foreground::secondary);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(name);
    texts->addWidget(role);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(portrait, 0, Qt::AlignHCenter);
    layout->addLayout(texts);
    // With a fixed vertical policy the header keeps the height of its size hint and extra sidebar
    // height goes to the widgets below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}
